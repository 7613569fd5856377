/*
 * Boots a fresh simulated PC for a scenario test, runs ZOLT206 on it and reports at the caller's
 * line when the run ends the wrong way. Boot must come first, since there is no PC until then. Run
 * tells a program that ended from one that waits for a key, and RunUntilWaiting and RunToEnd each
 * accept one of the two. The screen helpers pass the current PC to the free functions of the same
 * names.
 */
#include "support/zolt206_harness.h"

#include <stdexcept>

#include "platform/sim/netsim_line.h"
#include "shell/program.h"

namespace test_support {

// Works through the global config::Cfg, so a BootOptions built with its default cfg resets that
// record too.
config::UserConfig DefaultUserConfig() {
  config::SetUserDefaults();
  return config::Cfg;
}

std::string CfgFile(const config::UserConfig& cfg) {
  const auto bytes = config::EncodeUserConfig(cfg);
  return std::string(bytes.begin(), bytes.end());
}

std::string ClrFile(const config::ColorConfig& colors) {
  const auto bytes = config::EncodeColorConfig(colors);
  return std::string(bytes.begin(), bytes.end());
}

sim::Options HarnessPcOptions() {
  sim::Options o;
  o.stallLimitMicros = 2'000'000;
  return o;
}

void Zolt206Harness::Boot(BootOptions options) {
  pc_.reset();  // the old machine stops being current before the new one starts
  pc_ = std::make_unique<sim::Pc>(options.pc);
  // Clearing both makes line() and world() throw unless this boot sets them up again.
  line_.reset();
  world_.reset();
  // The test's own factory wins when a world is set as well.
  if (options.lines) {
    pc_->SetLineFactory(std::move(options.lines));
  } else if (options.world) {
    world_ = std::make_shared<netsim::World>(std::move(*options.world));
    pc_->SetLineFactory(sim::NetsimLineFactory(world_));
  } else {
    line_ = std::make_shared<sim::TestLine::State>();
    // The factory holds a share of the state, so the test and each device made for the port work
    // on the same one.
    pc_->SetLineFactory([line = line_, com = options.com](int port) -> std::unique_ptr<pc::LineDevice> {
      if (port != com) return nullptr;
      return std::make_unique<sim::TestLine>(line);
    });
  }
  if (options.cfg) pc_->WriteFile("ZOLT206.CFG", *options.cfg);
  if (options.clr) pc_->WriteFile("ZOLT206.CLR", *options.clr);
  for (auto& [name, value] : options.env) pc_->SetEnv(name, value);
}

std::optional<int> Zolt206Harness::Run(Where at) {
  std::optional<int> exitCode;
  try {
    // A run that returns no code counts as -1, which leaves an empty exitCode to mean just one
    // thing: the program stalled waiting for a key.
    exitCode = pc_->Run(shell::Zolt206Main).value_or(-1);
  } catch (const sim::Stalled&) {
  }
  // Checked after either outcome, because a check that never ran would otherwise let its
  // expectations pass unnoticed.
  if (const size_t left = pc_->ChecksLeft())
    ADD_FAILURE_AT(at.file, at.line) << left << " check(s) of the key script never ran";
  return exitCode;
}

bool Zolt206Harness::RunUntilWaiting(Where at) {
  const auto exitCode = Run(at);
  if (exitCode)
    ADD_FAILURE_AT(at.file, at.line)
        << "The program ended (exit code " << *exitCode << ") instead of waiting; screen:\n"
        << ScreenDump();
  return !exitCode;
}

int Zolt206Harness::RunToEnd(Where at) {
  const auto exitCode = Run(at);
  if (!exitCode)
    ADD_FAILURE_AT(at.file, at.line) << "The program waits for a key instead of ending; screen:\n"
                                     << ScreenDump();
  return exitCode.value_or(-1);
}

sim::TestLine::State& Zolt206Harness::line() {
  // Also thrown when the test supplied its own line factory.
  if (!line_) throw std::logic_error("line(): this boot has no TestLine");
  return *line_;
}

netsim::World& Zolt206Harness::world() {
  if (!world_) throw std::logic_error("world(): this boot has no netsim world");
  return *world_;
}

void Zolt206Harness::ExpectScreen(int row, int col, const Texts& rows, Where at) const {
  test_support::ExpectScreen(*pc_, row, col, rows, at);
}

void Zolt206Harness::ExpectAttrs(int row, int col, const Texts& map, const AttrLegend& legend,
                                 Where at) const {
  test_support::ExpectAttrs(*pc_, row, col, map, legend, at);
}

Texts Zolt206Harness::ScreenText(int row, int col, int width, int height) const {
  return test_support::ScreenText(*pc_, row, col, width, height);
}

bool Zolt206Harness::ScreenShows(std::string_view text) const {
  return pc_->Screen().find(Cp437(text)) != std::string::npos;
}

std::string Zolt206Harness::ScreenDump() const {
  std::string dump;
  for (int row = 1; row <= pc_->Rows(); ++row) {
    std::string cells = pc_->Row(row);
    // In a blank row npos + 1 is 0, so the row becomes an empty line.
    cells.erase(cells.find_last_not_of(' ') + 1);
    dump += Glyphs(cells) + '\n';
  }
  return dump;
}

}  // namespace test_support
