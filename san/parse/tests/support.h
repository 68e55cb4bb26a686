// Test support for the parser: a lexer host that records what the lexer
// reports, a token-stream renderer, and a whole front-end run over a source
// text written to a temporary file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "san/parse/actions.h"
#include "san/parse/keywords.h"
#include "san/parse/lexer.h"
#include "san/core/tests/support.h"
#include "testing/temp_dir.h"

namespace zarn::test {

class RecordingHost final : public LexerHost {
public:
  struct Comment {
    std::string text;
    int file;
    int line;
  };
  void message(SanMessage row, std::vector<MessageArg> args) override {
    rows.push_back(row);
    arguments.push_back(std::move(args));
  }
  int registerFile(const std::string& name) override {
    files.push_back(name);
    return static_cast<int>(files.size());
  }
  void queueComment(const std::string& text, int file, int line) override {
    comments.push_back({text, file, line});
  }
  void flushComments(int) override {}
  void progress(int, const std::string&) override {}

  std::vector<SanMessage> rows;
  std::vector<std::vector<MessageArg>> arguments;
  std::vector<std::string> files;
  std::vector<Comment> comments;
};

// The tokens of a whole source, one blank between them: names, numbers and
// constants with their text ("SNAME:x"), a statement's label when it has one.
inline std::string renderTokens(Lexer& lexer) {
  std::string out;
  for (int guard = 0; guard < 10000; ++guard) {
    int token = lexer.yylex();
    if (token == SEOF) break;
    if (!out.empty()) out += ' ';
    out += tokenName(token);
    switch (token) {
      case SLABEL:
        if (lexer.statementLabel() != 0) out += ":" + std::to_string(lexer.statementLabel());
        break;
      case SNAME: case SNAMEEQ: case SICON: case SRCON: case SDCON: case SHOLLERITH:
      case SBITCON: case SOCTCON: case SHEXCON:
        out += ":" + lexer.tokenText();
        break;
      default:
        break;
    }
  }
  return out;
}

// A whole parse of source files into a fresh run state.
struct ParseRun {
  FrontRun run;
  SanLexerHost host{run.s};
  Lexer lexer;
  Parser parser{run.s, lexer};

  explicit ParseRun(int continuationLimit = 19, int fieldWidth = 66)
      : lexer(host, continuationLimit, fieldWidth) {
    host.attach(lexer);
  }
  SanState& s() { return run.s; }
  int parse(const std::string& path) { return parseSourceFile(parser, path); }
  std::vector<std::string> codes() const { return run.sink.codes(); }
  int errors() const { return run.sink.errors; }
};

}  // namespace zarn::test
