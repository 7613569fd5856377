/*
 * Runs an import from checked options to written files. Run validates the city and folder, reads
 * the boards, builds the outputs in memory, looks for files in the way, adds the city list and
 * only then starts writing, so a failure in the earlier steps leaves the folder untouched. The
 * steps share members and depend on their order: CheckCity sets the code and name that the later
 * steps use, and Outputs sets the board count and world file name that Summary prints. Problems
 * travel back as a text in why, which Run prints through Fail.
 */
#include "boards/import.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "boards/board_list.h"
#include "boards/city.h"
#include "codec/cp437_text.h"
#include "codec/upper_case.h"
#include "codec/visible.h"
#include "directory/dirfile.h"
#include "netsim/text.h"

namespace boards {

namespace {

namespace fs = std::filesystem;

constexpr uintmax_t kMaxListBytes = 16u << 20;  // far more than any list of boards
constexpr size_t kMaxCodeLength = 5;            // CODE-99.206 stays a DOS name

// One file to be written, complete in memory before the first write begins.
struct Output {
  std::string name;  // in the folder
  std::string bytes;
  std::string what;  // for the summary
};

std::string ErrnoText() { return std::generic_category().message(errno); }

// The name of the folder's file that zolt206 finds for name (letter case is
// ignored), or name itself.
std::string SpelledAs(const fs::path& folder, const std::string& name) {
  // Reusing the existing spelling matters where file names are case-sensitive: an existing
  // telnt.toml is replaced instead of gaining a second file, TELNT.toml, beside it. If the folder
  // can't be listed, the loop ends and the given name is used.
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (netsim::SameText(it->path().filename().string(), name)) return it->path().filename().string();
  return name;
}

bool ReadWhole(const fs::path& path, uintmax_t limit, std::string& bytes, std::string& error) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec) return error = ec.message(), false;
  if (!fs::is_regular_file(status)) return error = "not a regular file", false;
  // When the size can't be read, file_size returns the largest uintmax_t, so that case is turned
  // down here too.
  if (fs::file_size(path, ec) > limit) return error = "too large for a list of boards", false;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // Inserting an empty buffer sets the fail bit of text, not of in. The check below looks at in
  // alone, so an empty file is read successfully as empty bytes.
  if (in) text << in.rdbuf();
  if (!in || in.bad()) return error = ErrnoText(), false;
  bytes = text.str();
  return true;
}

// Written beside the old file and renamed over it, so that the old file
// stays whole until the new one is.
bool WriteWhole(const fs::path& path, const std::string& bytes, std::string& error) {
  // The suffix is added to the full name, as in TELNT.toml.new, which keeps both files in one
  // folder and the rename within one file system.
  fs::path temp = path;
  temp += ".new";
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  // Closing flushes what is still buffered, so a full disk may show only here. The stream must be
  // tested after this, before the rename.
  out.close();
  std::error_code ec;
  if (!out) error = ErrnoText();
  else fs::rename(temp, path, ec);
  if (out && !ec) return true;
  // A rename error is in ec, while a stream error has set the message already. The text must be
  // taken before the cleanup, because remove overwrites ec.
  if (ec) error = ec.message();
  fs::remove(temp, ec);
  return false;
}

// Expects the code in upper case already, as CheckCity passes it. File names are built from the
// code, so dots, slashes and spaces are kept out.
bool ValidCode(const std::string& code) {
  return !code.empty() && code.size() <= kMaxCodeLength &&
         std::all_of(code.begin(), code.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// Serves a single run: Outputs adds the city to world_, and a second run would find its code
// taken. The options are held by reference and must outlive the object.
class Importer {
 public:
  Importer(const ImportOptions& options, std::ostream& out, std::ostream& err)
      : o_(options), out_(out), err_(err), folder_(options.folder) {}
  int Run();

 private:
  int Fail(const std::string& why) {
    err_ << "pcpsim: " << why << "\n";
    return 1;
  }
  // The name as a user would type it from the current directory: bare for the folder ".",
  // otherwise with the folder in front.
  std::string Shown(const std::string& name) const {
    return codec::Visible(o_.folder == "." ? name : (folder_ / name).string());
  }
  bool CheckCity(std::string& why);
  bool ReadBoards(std::vector<Board>& boards, std::string& why);
  std::vector<Output> Outputs(const std::vector<Board>& boards);
  bool Refused(const std::vector<Output>& outputs);
  bool AddToCityList(std::vector<Output>& outputs, std::string& why);
  void Summary(const std::vector<Output>& outputs) const;

  const ImportOptions& o_;
  std::ostream& out_;
  std::ostream& err_;
  const fs::path folder_;
  std::string code_, name_;
  size_t placed_ = 0;  // boards in the directories
  std::string world_file_;
  netsim::Scenario world_ = netsim::DefaultScenario();
};

bool Importer::CheckCity(std::string& why) {
  code_ = codec::UpperCased(o_.code);
  if (!ValidCode(code_)) return why = "--city " + codec::Visible(o_.code) + ": a city code is 1 to 5 letters or digits", false;
  // This must run before Outputs adds the new city to the same world_, or the code would clash
  // with itself.
  for (const netsim::City& c : world_.cities)
    if (netsim::SameText(c.code, code_))
      return why = code_ + " is a city of the built-in world already; name another with --city", false;
  // The result is ignored on purpose of the check below: characters without a CP437 form become
  // "?" and the import goes on. The length is counted in CP437 bytes, so an "é" takes one of the
  // 30 places, not the two bytes of its UTF-8 form.
  codec::AnyTextToCp437(o_.name, name_);
  if (name_.empty() || name_.size() > directory::kNameCap || name_.front() == '*')
    return why = "--name " + codec::Visible(o_.name) + ": a city's name is 1 to 30 characters, not starting with \"*\"", false;
  std::error_code ec;
  if (!fs::is_directory(folder_, ec)) return why = codec::Visible(o_.folder) + ": no such folder", false;
  return true;
}

bool Importer::ReadBoards(std::vector<Board>& boards, std::string& why) {
  const std::string listName = codec::Visible(o_.list);
  std::string text, error;
  if (!ReadWhole(o_.list, kMaxListBytes, text, error)) return why = listName + ": " + error, false;
  BoardList read = ReadBoardList(text, listName);
  // Printed before the test for an empty result, so that a list with no usable board still shows
  // why its lines were dropped.
  for (const std::string& m : read.messages) err_ << m << "\n";
  if (read.boards.empty()) return why = listName + ": no telnet board in it; nothing written", false;
  boards = std::move(read.boards);
  return true;
}

// The world, then the directories: the files that are the city's alone.
std::vector<Output> Importer::Outputs(const std::vector<Board>& boards) {
  std::vector<std::string> messages;
  CityPlan plan = PlanCity(boards, code_, name_, codec::Visible(o_.list), messages);
  for (const std::string& m : messages) err_ << m << "\n";
  // The first place is held for the world, whose heading needs the board count that the loop below
  // works out.
  std::vector<Output> outputs(1);
  size_t first = 1;
  for (size_t n = 0; n < plan.directories.size(); ++n) {
    // With 320 boards the three directories read "1 to 150", "151 to 300" and "301 to 320"; first
    // ends at 321, which makes placed_ 320.
    const size_t count = plan.directories[n].size();
    outputs.push_back({SpelledAs(folder_, directory::BbsDirectoryName("", code_, int(n + 1))),
                       DirectoryFile(plan.directories[n]),
                       "boards " + std::to_string(first) + " to " + std::to_string(first + count - 1)});
    first += count;
  }
  placed_ = first - 1;
  // The city has to join the world before ScenarioText turns the world into the file's text.
  world_.cities.push_back(std::move(plan.city));
  const std::string heading = "Written by pcpsim --import from " + codec::Visible(o_.list) + ": the built-in world\n" +
                              "and the city " + code_ + " (\"" + codec::Visible(codec::Cp437ToUtf8(name_)) +
                              "\") of " + std::to_string(placed_) + " telnet boards.";
  world_file_ = SpelledAs(folder_, code_ + ".toml");
  outputs.front() = {world_file_, netsim::ScenarioText(world_, heading), "the world: the built-in one and " + code_};
  return outputs;
}

// Run calls this before the city list joins the outputs. That list may hold other cities and is
// merged, not replaced, so its presence is no reason to refuse.
bool Importer::Refused(const std::vector<Output>& outputs) {
  std::string there;
  std::error_code ec;
  for (const Output& o : outputs)
    if (fs::exists(folder_ / o.name, ec)) there += (there.empty() ? "" : ", ") + Shown(o.name);
  if (there.empty() || o_.force) return false;
  Fail(there + (there.find(',') == std::string::npos ? " is" : " are") +
       " there already; nothing written (--force replaces them)");
  return true;
}

bool Importer::AddToCityList(std::vector<Output>& outputs, std::string& why) {
  const std::string name = SpelledAs(folder_, std::string(directory::kCityListName));
  std::string bytes, error;
  std::error_code ec;
  const bool exists = fs::exists(folder_ / name, ec);
  // A missing list leaves bytes empty, which CityListWith takes as a new list. One that exists but
  // can't be read stops the import, since writing would lose its entries.
  if (exists && !ReadWhole(folder_ / name, kMaxListBytes, bytes, error))
    return why = Shown(name) + ": " + error + "; nothing written", false;
  directory::DirEntry entry = directory::NewDirEntry("8N1");
  entry.Number = code_;
  entry.Name = name_;
  // With --force an entry of the same code takes the new name. Coming last in outputs, the list is
  // written after the world and the directories.
  outputs.push_back({name, CityListWith(bytes, entry, o_.force), exists ? "the city's entry" : "the city list"});
  return true;
}

void Importer::Summary(const std::vector<Output>& outputs) const {
  out_ << "pcpsim: " << placed_ << " telnet board" << (placed_ == 1 ? "" : "s") << " in the city " << code_ << " \""
       << codec::Visible(codec::Cp437ToUtf8(name_)) << "\":\n";
  size_t width = 0;
  for (const Output& o : outputs) width = std::max(width, Shown(o.name).size());
  for (const Output& o : outputs) {
    const std::string name = Shown(o.name);
    // The longest name gets two spaces and shorter ones more: for a width of 14, a name of 10 is
    // followed by 6.
    out_ << "  " << name << std::string(width + 2 - name.size(), ' ') << o.what << "\n";
  }
  out_ << "Dial them" << (o_.folder == "." ? "" : " in " + codec::Visible(o_.folder))
       << ": ZOLT206_COM1=sim:" << codec::Visible(world_file_) << " zolt206 (C, then " << code_
       << "),\nor serve them: pcpsim --scenario " << Shown(world_file_) << "\n";
}

int Importer::Run() {
  std::string why;
  std::vector<Board> boards;
  // The options are checked first, so a bad code or folder is reported without reading the list.
  if (!CheckCity(why) || !ReadBoards(boards, why)) return Fail(why);
  std::vector<Output> outputs = Outputs(boards);
  if (Refused(outputs)) return 1;
  if (!AddToCityList(outputs, why)) return Fail(why);
  for (const Output& o : outputs) {
    std::string error;
    if (!WriteWhole(folder_ / o.name, o.bytes, error)) return Fail(Shown(o.name) + ": cannot be written: " + error);
  }
  Summary(outputs);
  return 0;
}

}  // namespace

int Import(const ImportOptions& options, std::ostream& out, std::ostream& err) {
  return Importer(options, out, err).Run();
}

}  // namespace boards
