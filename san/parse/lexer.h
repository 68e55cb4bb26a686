// Fixed-form Fortran 77 lexer of zarn.san: reads cards, joins a statement's
// continuation cards, crunches blanks and case outside character constants,
// classifies the statement by its keyword and hands the parser one token at
// a time. Columns, tabs, continuation and comments never reach the grammar.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "san/core/messages.h"

namespace zarn {

// One argument of a front-end message: a number or a text, in the order the
// message's format takes them.
using MessageArg = std::variant<long, std::string>;

// What the lexer needs from the rest of the front end. The parser wires it
// to the message tables, the file-name table, the comment queue and the
// progress writer; tests wire it to a recorder.
class LexerHost {
public:
  virtual ~LexerHost() = default;
  // A row of the front end's message table, with the current position.
  virtual void message(SanMessage row, std::vector<MessageArg> args) = 0;
  // Registers a source file name; returns its index in the file-name table.
  virtual int registerFile(const std::string& name) = 0;
  virtual void queueComment(const std::string& text, int fileIndex, int line) = 0;
  // Turns every queued comment of a file into comment records.
  virtual void flushComments(int fileIndex) = 0;
  // A progress token of the given kind (1 module, 4 file, ...).
  virtual void progress(int kind, const std::string& text) = 0;
};

class Lexer {
public:
  static constexpr int maxIncludeDepth = 9;
  static constexpr int maxCommentLength = 255;
  static constexpr int maxStringLength = 300;
  static constexpr int maxNameLength = 50;
  static constexpr int maxCardEnds = 100;
  // Longer than any card: a '&' or tab card fills at most the statement
  // buffer of 101 cards of 126 columns; comment cards are cut at 255.
  static constexpr int maxLineLength = 65536;

  enum class State { newStatement = 1, firstToken, otherToken, returnEndOfStatement };

  // Card limits: continuations per statement (0..100) and the statement
  // field width (66, or 126 with -extend).
  Lexer(LexerHost& host, int continuationLimit = 19, int fieldWidth = 66);
  ~Lexer();
  Lexer(const Lexer&) = delete;
  Lexer& operator=(const Lexer&) = delete;

  // Starts a new outermost file. False when it cannot be opened (the fatal
  // message has been reported).
  bool openSource(const std::string& name);
  // Opens an INCLUDE file (or the outermost file) and makes it current.
  bool pushSource(const std::string& name);
  // Ends the current file; whether an outer one remains.
  bool popSource();

  // The next token number; 0 at the end of all input.
  int yylex();
  void endStatement() { state_ = State::returnEndOfStatement; }
  void reportUnclassifiable();

  // Flags that the parser's actions set.
  void setIoControl() { ioControl_ = true; }
  void clearIoControl() { ioControl_ = false; }
  void setKeywordFlag(bool on) { keywordFlag_ = on; }
  void setDataSlash(bool on) { dataSlash_ = on; }
  void setIntegerOnly(bool on) { integerOnly_ = on; }

  // The text of the last name, number or constant.
  const std::string& tokenText() const { return tokenText_; }
  // Label of the current statement (0 none).
  int statementLabel() const { return label_; }
  // Position of the current statement for messages.
  int statementLine() const { return statementLine_; }
  const std::string& fileName() const;
  int fileIndex() const;
  // The crunched statement, character constants between marker bytes.
  const std::string& crunched() const { return text_; }

private:
  struct Frame;
  enum class Card { endOfFile = 1, initial, continuation };

  Card readCard(bool initialWanted, std::string& text, int& label);
  bool readRawLine(std::string& line);
  bool readStatement();
  void crunchStatement(const std::string& joined);
  void cardMessage(SanMessage row, std::vector<MessageArg> args);
  int classify(size_t from);
  int scanToken();
  int scanNumber();
  int scanBitString(char letter, size_t textEnd, bool quoted);
  void fatalStop() { failed_ = true; }

  LexerHost& host_;
  int continuationLimit_;
  int fieldWidth_;
  size_t capacity_;

  std::vector<std::unique_ptr<Frame>> frames_;
  bool failed_ = false;

  // The current statement.
  std::string text_;          // crunched text
  size_t pos_ = 0;            // scan position in text_
  std::vector<size_t> cardEnds_;
  int label_ = 0;
  int statementLine_ = 0;
  int keyword_ = 0;
  int tokenCount_ = 0;
  int parenLevel_ = 0;
  std::string tokenText_;
  State state_ = State::newStatement;

  bool ioControl_ = false;
  bool keywordFlag_ = false;
  bool dataSlash_ = false;
  bool integerOnly_ = false;
  bool whileExpected_ = false;
};

}  // namespace zarn
