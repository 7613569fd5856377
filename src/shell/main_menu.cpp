/*
 * Lays out the main menu as constant data; hot keys stand in item order, C for the first line and
 * E for the last, and every item text is padded to the item width.
 */
#include "shell/main_menu.h"

namespace shell {

const screen::MenuRecord kMainMenu = {
    .ItemCount = 7,
    .ItemWidth = 27,
    .HotKeys = "CBDTUOE       ",
    .Items = {"   City Dialer             ",
              "   BBS Dialer              ",
              "   Direct Connect Dialer   ",
              "   Terminal                ",
              "   User Configuration      ",
              "  cOlor Configuration      ",
              "   Exit                    "},
    .Title = "ZOLT206 Main Menu",
    .BorderStyle = 2,
    .BorderAttr = 9,
    .ItemAttr = 12,
    .HighlightBack = 1,
    .HighlightFore = 15,
    .TitleAttr = 15,
};

}  // namespace shell
