// ZOLTGEN: asks a few questions and writes the login script a communications
// program runs to reach the local Telenet number and start "ZOLT206 -D".
#pragma once

#include <string>
#include <string_view>

#include "scriptgen/templates.h"

namespace scriptgen {

// The values of the script being made: from the user configuration (taken
// again after every edit of it) and from the question dialog.
extern ScriptValues Values;
// "ZOLT.ASP" and the like, with "-12" or "-24" after its fourth character.
extern std::string ScriptName;

// "EVEN" for parity E, else "NONE".
std::string ParityWordOf(char parity);
// Does either access number begin with an 800 prefix ("1-800" or "1800" in
// its first five characters)?
bool HasAccess800(std::string_view local1200, std::string_view local2400);
// The configuration's part of Values.
void TakeConfiguration();

// The question dialog: speed, connect message, dialling or link, and the
// area code and exchange when the access number is an 800 number. Sets the
// answers in Values and the speed into ScriptName.
void AskQuestions();

// One script: its name, the questions, then the file in the current
// directory (an existing one is replaced).
void WriteScript(ScriptKind kind);

// The menu of the five programs, until its Exit.
void ProgramMenu();

// The whole program: the configuration editor, then the main menu until
// Exit; ends with exit code 0.
[[noreturn]] void ZoltGenMain();

}  // namespace scriptgen
