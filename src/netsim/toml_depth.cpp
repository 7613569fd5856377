#include "netsim/toml_depth.h"

#include <algorithm>
#include <vector>

namespace netsim {

namespace {

// One pass over the text, character by character, with the grammar's few
// places that nest: a line's table header or key, the value after "=", and
// the arrays and inline tables within it.
class DepthScan {
 public:
  DepthScan(std::string_view text, int limit) : text_(text), limit_(limit) {}

  size_t Run() {
    for (; at_ < text_.size(); ++at_)
      if (!Step(text_[at_])) return line_;
    return 0;
  }

 private:
  enum class Mode { LineStart, Key, Value, Rest };
  // An open array or inline table, and the depth of what it holds.
  struct Open {
    bool table;
    int depth;
  };

  bool Step(char c) {
    if (c == '\n') {
      ++line_;
      if (open_.empty()) mode_ = Mode::LineStart;
      return true;
    }
    if (c == '#') return SkipTo('\n');
    if (mode_ == Mode::LineStart && c != ' ' && c != '\t' && c != '\r') {
      if (c == '[') return Header();
      mode_ = Mode::Key;
      keyDepth_ = header_ + 1;
    }
    if (c == '"' || c == '\'') return SkipString(c);
    if (mode_ == Mode::Key) return KeyChar(c);
    if (mode_ == Mode::Value) return ValueChar(c);
    return true;
  }

  bool KeyChar(char c) {
    if (c == '.') return Within(++keyDepth_);
    if (c == '=') {
      mode_ = Mode::Value;
      valueDepth_ = keyDepth_;
    }
    if (c == '}') Close();  // an empty inline table
    return true;
  }

  bool ValueChar(char c) {
    switch (c) {
      case '[':
        open_.push_back({false, ++valueDepth_});
        return Within(valueDepth_);
      case '{':
        open_.push_back({true, valueDepth_});
        mode_ = Mode::Key;
        keyDepth_ = valueDepth_ + 1;
        return Within(keyDepth_);
      case ',':
        if (open_.empty()) return true;
        if (open_.back().table) {
          mode_ = Mode::Key;
          keyDepth_ = open_.back().depth + 1;
        } else {
          valueDepth_ = open_.back().depth;
        }
        return true;
      case ']':
      case '}':
        Close();
        return true;
      default:
        return true;
    }
  }

  void Close() {
    if (!open_.empty()) open_.pop_back();
    mode_ = open_.empty() ? Mode::Rest : Mode::Value;
  }

  // "[a.b]" or "[[a.b]]": a level per part, and one for an array of tables.
  bool Header() {
    const bool array = at_ + 1 < text_.size() && text_[at_ + 1] == '[';
    header_ = array ? 2 : 1;
    mode_ = Mode::Rest;
    for (at_ += array ? 2 : 1; at_ < text_.size() && text_[at_] != ']' && text_[at_] != '\n'; ++at_) {
      const char c = text_[at_];
      if ((c == '"' || c == '\'') && !SkipString(c)) return false;
      if (c == '.' && !Within(++header_)) return false;
    }
    if (at_ < text_.size() && text_[at_] == '\n') --at_;  // the line's end is counted by Step
    return Within(header_);
  }

  // Leaves at_ on the string's last character (or before the line's end of
  // a string left open). Multi-line strings count their lines.
  bool SkipString(char quote) {
    const std::string_view triple = quote == '"' ? "\"\"\"" : "'''";
    if (text_.substr(at_, 3) == triple) {
      for (at_ += 3; at_ < text_.size() && text_.substr(at_, 3) != triple; ++at_) {
        if (text_[at_] == '\n') ++line_;
        if (quote == '"' && text_[at_] == '\\' && at_ + 1 < text_.size() && text_[at_ + 1] != '\n') ++at_;
      }
      at_ = std::min(at_ + 2, text_.size());
      return true;
    }
    for (++at_; at_ < text_.size() && text_[at_] != quote; ++at_) {
      if (text_[at_] == '\n') {
        --at_;
        return true;
      }
      if (quote == '"' && text_[at_] == '\\' && at_ + 1 < text_.size() && text_[at_ + 1] != '\n') ++at_;
    }
    return true;
  }

  // Leaves at_ before the next c (a comment's end of line).
  bool SkipTo(char c) {
    while (at_ + 1 < text_.size() && text_[at_ + 1] != c) ++at_;
    return true;
  }

  bool Within(int depth) const { return depth <= limit_; }

  std::string_view text_;
  const int limit_;
  size_t at_ = 0;
  size_t line_ = 1;
  Mode mode_ = Mode::LineStart;
  int header_ = 0;      // the levels of the current table header
  int keyDepth_ = 0;    // the depth of the key part being read
  int valueDepth_ = 0;  // the depth of the value being read
  std::vector<Open> open_;
};

}  // namespace

size_t LineNestedPast(std::string_view text, int limit) { return DepthScan(text, limit).Run(); }

}  // namespace netsim
