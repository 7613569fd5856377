#include "shell/program.h"

#include "config/color_config.h"
#include "config/user_config.h"
#include "dialers/bbs_dialer.h"
#include "dialers/city_dialer.h"
#include "directory/browser.h"
#include "directory/city_chooser.h"
#include "forms/exits.h"
#include "forms/text.h"
#include "screen/menu.h"
#include "shell/flags.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "shell/status_check.h"
#include "terminal/terminal.h"

namespace shell {

namespace {

// The City and Direct Connect Dialers run the city dialer in their mode.
template <int kMode>
std::string DialCities(std::string_view, directory::DirList& list) {
  return dialers::CityDialer(list, kMode);
}

directory::BrowseMode CityListMode(int mode, std::string_view listName, const char* title,
                                   directory::DialRoutine dial) {
  return {mode, std::string(listName), title, std::move(dial), dialers::DisconnectCity};
}

// The three dialers of the main menu; each leaves its result as the result text.
void CityMenuItem() { ResultText = CityFlow(); }
void BbsMenuItem() { ResultText = directory::ChooseCity("", BbsDialerMode); }
void DirectConnectMenuItem() {
  ResultText = directory::Browse(CityListMode(directory::kDirectConnectDialer, directory::kDirectConnectName,
                                              "Direct Connect Dialer", DialCities<directory::kDirectConnectDialer>),
                                 AutoDial);
}

// What a main-menu key runs; keys without an entry return to the menu.
struct MenuAction {
  char key;
  void (*run)();
};

constexpr MenuAction kMenuActions[] = {
    {'C', CityMenuItem},
    {'B', BbsMenuItem},
    {'D', DirectConnectMenuItem},
    {'U', config::EditUserConfig},
    {'O', config::EditColorConfig},
};

void RunMenuAction(char key) {
  for (const MenuAction& a : kMenuActions)
    if (a.key == key) a.run();
}

}  // namespace

directory::BrowseMode BbsDialerMode(std::string_view cityCode) {
  return {directory::kBbsDialer, std::string(cityCode), "BBS Dialer, City Code: " + forms::UpperString(cityCode),
          dialers::BbsDialer, dialers::DisconnectCity};
}

std::string CityFlow() {
  const std::string city = directory::Browse(
      CityListMode(directory::kCityDialer, directory::kCityListName, "City Dialer", DialCities<directory::kCityDialer>),
      AutoDial);
  return directory::Browse(BbsDialerMode(forms::Trim(city)), AutoDial);
}

void MainLoop() {
  char key = '*';
  do {
    if (ResultText.empty()) {
      key = screen::RunMenu(kMainMenu);
      RunMenuAction(key);
    }
    // Terminal mode: its menu item, and a connection made while the program
    // was not started to return to the line.
    if (key == 'T' || (ResultText == kConnectionMark && !Returning)) terminal::Terminal();
    ResultText.clear();
  } while (key != 'E');
  forms::ExitProgram();
}

void Zolt206Main() {
  StartUp();
  StatusCheck();
  MainLoop();
}

}  // namespace shell
