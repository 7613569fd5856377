#include "shell/program.h"

#include "config/color_config.h"
#include "config/user_config.h"
#include "forms/exits.h"
#include "screen/menu.h"
#include "shell/flags.h"
#include "shell/main_menu.h"
#include "shell/startup.h"

namespace shell {

namespace {

// What a main-menu key runs; keys without an entry return to the menu.
struct MenuAction {
  char key;
  void (*run)();
};

constexpr MenuAction kMenuActions[] = {
    {'U', config::EditUserConfig},
    {'O', config::EditColorConfig},
};

void RunMenuAction(char key) {
  for (const MenuAction& a : kMenuActions)
    if (a.key == key) a.run();
}

}  // namespace

void MainLoop() {
  char key = '*';
  do {
    if (ResultText.empty()) {
      key = screen::RunMenu(kMainMenu);
      RunMenuAction(key);
    }
    ResultText.clear();
  } while (key != 'E');
  forms::ExitProgram();
}

void Zolt206Main() {
  StartUp();
  MainLoop();
}

}  // namespace shell
