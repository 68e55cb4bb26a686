// Fixed-form lexer of zarn.san. A statement is read as its initial card and
// continuation cards, crunched (blanks dropped and letters folded outside
// character constants, which are kept between marker bytes), classified by
// its leading keyword, and then scanned token by token on demand.
#include "san/parse/lexer.h"

#include <string>
#include <vector>

#include "san/parse/keywords.h"
#include "stage/fixed_form.h"
#include "zivid/trusted_open.h"

namespace zarn {

namespace {

// Marks both ends of a character constant inside the crunched statement.
constexpr char stringMarker = '\x02';

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
// Underscore and dollar count as letters, so a name may begin with them or contain them.
bool isLetter(char c) {
  return isLower(c) || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool allBlank(std::string_view text) {
  for (char c : text)
    if (!isBlank(c)) return false;
  return true;
}

// Value of a hexadecimal digit; 16 for any other character.
int digitValue(char c) {
  // The 16 given for a non-digit is not below any base in use, so a caller's single comparison
  // with the base rejects bad characters and digits too large for the base alike.
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 16;
}

// The character a backslash escape stands for. Hollerith constants know
// fewer escapes than quoted ones.
bool escapeValue(char c, bool hollerith, char& value) {
  // When the result is false, value is left as the caller set it. For a quoted constant the
  // default case makes each character stand for itself, so the result is true there whatever
  // follows the backslash.
  switch (c) {
    case '0': value = '\0'; return true;
    case 'b': value = '\b'; return true;
    case 'f': value = '\f'; return true;
    case 'n': value = '\n'; return true;
    case 't': value = '\t'; return true;
    case 'v':
      if (hollerith) return false;
      value = '\v';
      return true;
    default:
      if (hollerith) return false;
      value = c;
      return true;
  }
}

struct Levels {
  // Net count of '(' minus ')'. It goes negative when closing ones prevail, and zero is what
  // classify takes as balanced.
  int level = 0;
  bool equals = false;  // '=' at parenthesis level 0
  bool comma = false;   // ',' at parenthesis level 0
  bool paren = false;   // any '('
};

// Scans crunched text from the given offset to its end. For "a(1,2)=3" the comma is at level 1 and
// the '=' at level 0, so equals is set and comma is not.
Levels scanLevels(const std::string& text, size_t from) {
  Levels result;
  for (size_t i = from; i < text.size(); ++i) {
    char c = text[i];
    // Jumping to the closing marker keeps parentheses, commas and equals signs inside a character
    // constant out of the counts.
    if (c == stringMarker) {
      size_t end = text.find(stringMarker, i + 1);
      if (end == std::string::npos) break;
      i = end;
    } else if (c == '(') {
      ++result.level;
      result.paren = true;
    } else if (c == ')') {
      --result.level;
    } else if (c == '=' && result.level == 0) {
      result.equals = true;
    } else if (c == ',' && result.level == 0) {
      result.comma = true;
    }
  }
  return result;
}

bool isTypeKeyword(int token) {
  switch (token) {
    case SINTEGER: case SREAL: case SCOMPLEX: case SDOUBLE: case SDCOMPLEX:
    case SLOGICAL: case SCHARACTER: case SBYTE: case SNCUBECHAR:
      return true;
    default:
      return false;
  }
}

}  // namespace

// One open source file. The frames form a stack: the last is the file being read, and those below
// it are waiting for their INCLUDE to end.
struct Lexer::Frame {
  // Owned by the frame's holder: popSource, openSource and the destructor close it, except when it
  // is standard input.
  std::FILE* file = nullptr;
  bool standardInput = false;
  std::string name;
  int fileIndex = 0;
  int line = 0;
  // The card read ahead while looking for continuations: it starts the
  // next statement of this file.
  bool hasPending = false;
  // May also hold endOfFile: the end of a file met while looking for continuations is kept here,
  // so that the finished statement is delivered before the file is popped.
  Card pendingResult = Card::endOfFile;
  std::string pendingText;
  int pendingLabel = 0;
  int pendingLine = 0;
};

// The capacity is the joined length of an initial card and all allowed continuation cards. A limit
// of 19 and a field width of 66 give 20 * 66 = 1320 characters.
Lexer::Lexer(LexerHost& host, int continuationLimit, int fieldWidth)
    : host_(host),
      continuationLimit_(continuationLimit),
      fieldWidth_(fieldWidth),
      capacity_(static_cast<size_t>(continuationLimit + 1) * static_cast<size_t>(fieldWidth)) {}

Lexer::~Lexer() {
  for (auto& frame : frames_)
    if (frame->file && !frame->standardInput) std::fclose(frame->file);
}

// The static empty string gives the returned reference something to refer to when no file is open.
// Otherwise the reference is to the top frame's name and lasts only as long as that frame.
const std::string& Lexer::fileName() const {
  static const std::string none;
  return frames_.empty() ? none : frames_.back()->name;
}

int Lexer::fileIndex() const { return frames_.empty() ? 0 : frames_.back()->fileIndex; }

// Starts afresh on a new main source: files left open by an earlier run are closed and the stack
// emptied first, because pushSource treats a name as an INCLUDE whenever a frame exists.
bool Lexer::openSource(const std::string& name) {
  while (!frames_.empty()) {
    Frame& frame = *frames_.back();
    if (frame.file && !frame.standardInput) std::fclose(frame.file);
    frames_.pop_back();
  }
  failed_ = false;
  state_ = State::newStatement;
  return pushSource(name);
}

// Opens a file and makes it the current one. The frame joins the stack only once its stream is
// open, so a failure leaves the stack as it was.
bool Lexer::pushSource(const std::string& name) {
  host_.progress(4, name);
  // The depth counts the main source too, so maxIncludeDepth is the greatest number of files open
  // together.
  if (static_cast<int>(frames_.size()) + 1 > maxIncludeDepth) {
    host_.message(SanMessage::IncludeTooDeep, {});
    fatalStop();
    return false;
  }
  auto frame = std::make_unique<Frame>();
  bool include = !frames_.empty();
  // An empty name means standard input for the main source only. In an INCLUDE it is reported and
  // refused without the fatal stop that the other failures here cause.
  if (include && name.empty()) {
    host_.message(SanMessage::EmptyIncludeName, {});
    return false;
  }
  if (name.empty()) {
    frame->file = stdin;
    frame->standardInput = true;
    frame->name = name;
  } else {
    // Opened without blocking and judged on the descriptor before a byte is
    // read: a pipe, a device or a directory at a source's or an INCLUDE
    // file's name (a pipe another account made where an INCLUDE names a
    // file not there yet) would block the stage in open or never end.
    // Sources and INCLUDE files are the user's choice: anyone's, links
    // followed.
    const OpenRules rules{TrustedOwner::anyone, true, false};
    std::vector<std::string> candidates;
    // For the current file "sub/a.f" and the name "b.inc" the candidates are "sub/b.inc" and then
    // "/usr/include/b.inc". An absolute name, or the main source, is tried just as written.
    if (name[0] != '/' && !frames_.empty()) {
      // An INCLUDE name is looked for beside the including file first.
      const std::string& current = frames_.back()->name;
      size_t slash = current.rfind('/');
      candidates.push_back(slash == std::string::npos ? name : current.substr(0, slash) + "/" + name);
      candidates.push_back("/usr/include/" + name);
    } else {
      candidates.push_back(name);
    }
    for (const std::string& candidate : candidates) {
      CheckedFile opened = openCheckedFile(candidate, rules);
      frame->name = candidate;
      // A candidate that is not a regular file ends the search at once; the next candidate is not
      // tried in its place.
      if (opened.refusal == TrustRefusal::notRegular) {
        host_.message(include ? SanMessage::IncludeNotRegularFile : SanMessage::SourceNotRegularFile, {candidate});
        fatalStop();
        return false;
      }
      if (opened) {
        frame->file = checkedFileStream(opened);
        break;
      }
    }
  }
  // Reached with no stream when no candidate opened. The message gives the name as it was asked
  // for, not the last candidate tried.
  if (!frame->file) {
    host_.message(SanMessage::CannotOpenInput, {name});
    fatalStop();
    return false;
  }
  frame->fileIndex = host_.registerFile(frame->name);
  frames_.push_back(std::move(frame));
  return true;
}

// Leaves the file that has ended. True means an outer file is current again and reading can go on;
// false means that none is left or that the file ended in a read error.
bool Lexer::popSource() {
  if (frames_.empty()) return false;
  Frame& ending = *frames_.back();
  bool readError = false;
  if (!ending.standardInput) {
    // getc returns EOF for an error as well as for the end, so the stream's error flag tells them
    // apart. It must be read before fclose ends the stream.
    readError = std::ferror(ending.file) != 0;
    std::fclose(ending.file);
  }
  ending.file = nullptr;
  // Copied out because pop_back destroys the frame that ending refers to, while the index is still
  // needed to flush its comments.
  int endingIndex = ending.fileIndex;
  frames_.pop_back();
  if (readError) {
    host_.message(SanMessage::StreamError, {});
    fatalStop();
    return false;
  }
  host_.flushComments(endingIndex);
  if (frames_.empty()) return false;
  Frame& outer = *frames_.back();
  host_.progress(4, outer.name);
  host_.flushComments(outer.fileIndex);
  return true;
}

// Reads one line without its newline. False means nothing was left to read or the line was too
// long; an empty line gives true with empty text.
bool Lexer::readRawLine(std::string& line) {
  Frame& frame = *frames_.back();
  line.clear();
  int c;
  bool any = false;
  while ((c = std::getc(frame.file)) != EOF) {
    // Set even for a lone newline, which separates a blank line from the end of the file. A last
    // line without a newline is also delivered this way.
    any = true;
    if (c == '\n') break;
    // Tested before the character is stored, so a line of exactly maxLineLength characters passes.
    // A carriage return at the end still counts here, since it is removed only after the loop.
    if (line.size() == static_cast<size_t>(maxLineLength)) {
      ++frame.line;  // the message names the line being read
      cardMessage(SanMessage::LineTooLong, {static_cast<long>(maxLineLength)});
      fatalStop();
      return false;
    }
    line.push_back(static_cast<char>(c));
  }
  if (!any) return false;
  // Sources written on other systems end their lines with CR LF.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // The byte that brackets character constants in a crunched statement
  // must not come from the source itself.
  for (char& c : line)
    if (c == stringMarker) c = ' ';
  return true;
}

// A fault of a card outside the statement being assembled (a comment card,
// a dropped continuation card, the label of the card that begins the next
// statement) is reported at that card's own line, not at the statement that
// happens to be current while the card is read.
void Lexer::cardMessage(SanMessage row, std::vector<MessageArg> args) {
  int statementLine = statementLine_;
  statementLine_ = frames_.back()->line;
  host_.message(row, std::move(args));
  statementLine_ = statementLine;
}

// Delivers the next card that matters, queueing comment cards and skipping empty ones on the way.
// Because these do not return, a comment between a statement and its continuation does not end the
// statement.
Lexer::Card Lexer::readCard(bool initialWanted, std::string& text, int& label) {
  Frame& frame = *frames_.back();
  std::string raw;
  for (;;) {
    if (!readRawLine(raw)) return Card::endOfFile;
    ++frame.line;
    FixedFormCard card = readFixedFormCard(raw, static_cast<size_t>(fieldWidth_));
    switch (card.kind) {
      case CardKind::comment: {
        std::string& comment = card.comment;
        for (char& c : comment)
          if (c == '\0') c = ' ';
        if (comment.size() > static_cast<size_t>(maxCommentLength)) {
          cardMessage(SanMessage::CommentTooLong, {static_cast<long>(maxCommentLength)});
          comment.resize(maxCommentLength);
        }
        host_.queueComment(comment, frame.fileIndex, frame.line);
        continue;
      }
      case CardKind::empty:
        continue;
      case CardKind::continuation:
        // With initialWanted there is no statement to continue, so the card is reported and
        // dropped and the search for an initial card goes on.
        if (initialWanted) {
          cardMessage(SanMessage::MisplacedContinuation, {});
          continue;
        }
        // Sent without cardMessage because this card belongs to the statement being assembled,
        // whose line is the right one to report.
        if (!card.ampersand && !allBlank(std::string_view(card.columns).substr(0, kLabelColumns)))
          host_.message(SanMessage::LabeledContinuation, {card.columns});
        label = 0;
        break;
      case CardKind::initial:
        if (card.badLabel) cardMessage(SanMessage::NonDigitInLabel, {card.columns.substr(0, kLabelColumns)});
        label = card.label;
        break;
    }
    // Tab and '&' cards may fill the statement buffer; a plain card is
    // padded to the width of its statement field.
    text = std::move(card.text);
    // The padding matters when a character constant runs over the end of a plain card: the blanks
    // up to the field width are then part of the constant. A longer plain card is cut to the same
    // width.
    if (card.tab || card.ampersand) {
      if (text.size() > capacity_) text.resize(capacity_);
    } else {
      text.resize(fieldWidth_, ' ');
    }
    return card.kind == CardKind::continuation ? Card::continuation : Card::initial;
  }
}

// Assembles the next statement in text_, with its label and first line number. It has to read one
// card too many to learn that a statement has ended, and keeps that card in the frame for the next
// call.
bool Lexer::readStatement() {
  std::string joined;
  for (;;) {
    if (frames_.empty() || failed_) return false;
    Frame& frame = *frames_.back();
    Card result;
    int label = 0;
    int line = 0;
    // The card is kept per frame, so when an INCLUDE pushes another file after the look-ahead, the
    // outer file later resumes with the card it had already read.
    if (frame.hasPending) {
      frame.hasPending = false;
      result = frame.pendingResult;
      joined = std::move(frame.pendingText);
      label = frame.pendingLabel;
      line = frame.pendingLine;
    } else {
      result = readCard(true, joined, label);
      line = frame.line;
    }
    // A failed read also comes back as endOfFile, so failed_ is tested before the result is taken
    // as a normal end and the file is popped.
    if (failed_) return false;
    if (result == Card::endOfFile) {
      if (!popSource()) return false;
      continue;
    }
    label_ = label;
    statementLine_ = line;
    break;
  }

  Frame& frame = *frames_.back();
  // Holds the offset in the joined text at which each card ends, such as 66 and 132 for two cards
  // of width 66. crunchStatement needs it to end an inline comment at its own card.
  cardEnds_.assign(1, joined.size());
  // Another card is read only while a full field still fits. With capacity 1320 and width 66 the
  // loop stops after 20 cards without looking ahead, and a further continuation card is then met
  // as a misplaced one.
  while (capacity_ >= joined.size() + static_cast<size_t>(fieldWidth_)) {
    std::string text;
    int label = 0;
    Card result = readCard(false, text, label);
    if (result != Card::continuation) {
      frame.hasPending = true;
      frame.pendingResult = result;
      frame.pendingText = std::move(text);
      frame.pendingLabel = label;
      frame.pendingLine = frame.line;
      break;
    }
    // A tab or '&' card can be longer than the field width, so the joined text is cut at the
    // capacity.
    joined += text.substr(0, capacity_ - joined.size());
    cardEnds_.push_back(joined.size());
  }
  crunchStatement(joined);
  return true;
}

// Builds text_ from the joined cards: "GO TO 10" becomes "goto10". Text inside constants keeps its
// blanks and case, and the later steps rely on every constant lying between a pair of markers.
void Lexer::crunchStatement(const std::string& joined) {
  text_.clear();
  size_t card = 0;
  for (size_t i = 0; i < joined.size();) {
    char c = joined[i];
    if (isBlank(c) || c == '\n') {
      ++i;
      continue;
    }
    // The card index is kept between comments because the offset only grows. With ends 66 and 132,
    // a '!' at offset 70 moves it to the second card and scanning resumes at 132.
    if (c == '!') {
      // An inline comment runs to the end of its own card only.
      while (card < cardEnds_.size() && cardEnds_[card] <= i) ++card;
      if (card >= cardEnds_.size()) break;
      i = cardEnds_[card];
      continue;
    }
    if (c == '\'' || c == '"') {
      text_ += stringMarker;
      size_t kept = 0;
      bool closed = false;
      bool truncated = false;
      // Characters beyond maxStringLength are dropped and reported once, but the scan still goes
      // on to the closing quote, so the rest of the constant is not taken for program text.
      auto keep = [&](char value) {
        if (kept < static_cast<size_t>(maxStringLength)) {
          text_ += value;
          ++kept;
        } else if (!truncated) {
          truncated = true;
          host_.message(SanMessage::StringTooLong, {static_cast<long>(maxStringLength)});
        }
      };
      ++i;
      while (i < joined.size()) {
        char d = joined[i];
        // Two quotes of the opening kind in a row stand for one such character; a single one ends
        // the constant. The other kind of quote is an ordinary character here.
        if (d == c) {
          if (i + 1 < joined.size() && joined[i + 1] == c) {
            keep(c);
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        char value = d;
        // The backslash and its follower are consumed together, so an escaped quote does not close
        // the constant.
        if (d == '\\' && i + 1 < joined.size()) {
          escapeValue(joined[i + 1], false, value);
          i += 2;
        } else {
          ++i;
        }
        keep(value);
      }
      if (!closed) host_.message(SanMessage::UnbalancedQuotes, {});
      // Written even when the closing quote is lacking, so that markers stay paired for the
      // searches in scanLevels, classify and scanToken.
      text_ += stringMarker;
      continue;
    }
    if (c == 'h' || c == 'H') {
      // A Hollerith count is 1 to 3 digits right after one of / ( , = .
      // (or '*' in a DATA-like statement).
      size_t digits = 0;
      // Counting up to four digits is what tells a run of three from a longer one, which is no
      // Hollerith count.
      while (digits < text_.size() && digits < 4 && isDigit(text_[text_.size() - 1 - digits]))
        ++digits;
      bool hollerith = false;
      if (digits >= 1 && digits <= 3 && text_.size() > digits) {
        char before = text_[text_.size() - 1 - digits];
        hollerith = before == '/' || before == '(' || before == ',' || before == '=' ||
                    before == '.' || (before == '*' && text_[0] == 'd');
      }
      // For "write(6,5hHello)" text_ ends in ",5" here: the 5 is removed again and the next five
      // characters are taken as they stand, case and blanks included. In "x5h" the character
      // before the digit is a letter, so the text stays a name.
      if (hollerith) {
        int count = std::stoi(text_.substr(text_.size() - digits));
        text_.resize(text_.size() - digits);
        text_ += stringMarker;
        ++i;
        int taken = 0;
        bool tooLarge = count > maxStringLength;
        // An oversized count swallows the rest of the statement, with only the first
        // maxStringLength characters stored. An escape such as \n counts as one character though
        // it takes two in the source.
        while (i < joined.size() && (tooLarge || taken < count)) {
          char value = joined[i];
          if (value == '\\' && i + 1 < joined.size() && escapeValue(joined[i + 1], true, value)) {
            i += 2;
          } else {
            ++i;
          }
          if (taken < maxStringLength) text_ += value;
          ++taken;
        }
        if (tooLarge || taken < count) host_.message(SanMessage::HollerithTooLarge, {static_cast<long>(count)});
        text_ += stringMarker;
        continue;
      }
    }
    text_ += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    ++i;
  }
}

// Decides the kind of statement and sets pos_ to where its remaining tokens begin. Keywords are
// not reserved in Fortran, so the shape of the whole statement is judged before the keyword table
// is consulted.
int Lexer::classify(size_t from) {
  // Parenthesis level at the end, and '=' and ',' outside parentheses, of
  // the statement (or, after a logical IF, of the governed statement).
  Levels levels = scanLevels(text_, from);
  parenLevel_ = 0;
  if (levels.level != 0) {
    host_.message(SanMessage::UnbalancedParentheses, {});
    // Moving to the end skips the rest of the statement, so the next yylex call returns SEOS.
    pos_ = text_.size();
    return SUNKNOWN;
  }
  std::string_view rest = std::string_view(text_).substr(from);
  // The character after the parenthesis matching the first one decides: "if(i)=3" assigns to an
  // array element, "if(x)10,20,30" is arithmetic, and "if(a)b=1" is logical.
  if (rest.starts_with("if(")) {
    int depth = 0;
    size_t close = rest.size();
    for (size_t i = 2; i < rest.size(); ++i) {
      if (rest[i] == stringMarker) {
        size_t end = rest.find(stringMarker, i + 1);
        if (end == std::string_view::npos) break;
        i = end;
      } else if (rest[i] == '(') {
        ++depth;
      } else if (rest[i] == ')' && --depth == 0) {
        close = i;
        break;
      }
    }
    char after = close + 1 < rest.size() ? rest[close + 1] : '\0';
    if (after == '=') {
      pos_ = from;
      return SLET;
    }
    pos_ = from + 2;
    return isDigit(after) ? SARITHIF : SLOGIF;
  }
  // The comma outside parentheses separates a loop from an assignment: "do10i=1,5" is a DO
  // statement, while "do10i=1.5" assigns to the name do10i.
  if (levels.equals) {
    if (levels.comma && rest.starts_with("do")) {
      pos_ = from + 2;
      return SDO;
    }
    pos_ = from;
    return SLET;
  }
  // Catches "dowhile(x)" and "do10while(x)", which have no '=' outside parentheses. The flag makes
  // scanToken return SWHILE for the word when it comes up.
  if (levels.paren && rest.size() > 8 && rest.starts_with("do") &&
      (isDigit(rest[2]) || rest[2] == ',' || rest[2] == 'w')) {
    pos_ = from + 2;
    whileExpected_ = true;
    return SDO;
  }
  KeywordMatch match = matchKeyword(rest);
  if (match.token == SUNKNOWN) {
    pos_ = from;
    return SUNKNOWN;
  }
  pos_ = from + match.length;
  // "character(len=" takes the opening parenthesis with it.
  if (match.token == SNCUBECHAR) parenLevel_ = 1;
  // The character after the keyword picks the form: "goto(10,20),i" is computed, "gotolab" is
  // assigned, and "goto10" stays a plain SGOTO.
  if (match.token == SGOTO && pos_ < text_.size()) {
    if (text_[pos_] == '(') return SCOMPGOTO;
    if (isLetter(text_[pos_])) return SASGOTO;
  }
  return match.token;
}

// Delivers one token per call. A statement comes as SLABEL, then its keyword, then the tokens from
// scanToken, and last SEOS, after which the next call reads new cards.
int Lexer::yylex() {
  if (failed_) return SEOF;
  switch (state_) {
    case State::newStatement:
      // These flags change how scanToken reads a token, so none may survive from the statement
      // before.
      ioControl_ = keywordFlag_ = dataSlash_ = integerOnly_ = whileExpected_ = false;
      if (!readStatement()) return SEOF;
      pos_ = 0;
      parenLevel_ = 0;
      tokenCount_ = 0;
      state_ = State::firstToken;
      return SLABEL;
    case State::firstToken:
      keyword_ = classify(0);
      state_ = State::otherToken;
      tokenCount_ = 1;
      return keyword_;
    case State::otherToken:
      if (pos_ >= text_.size()) {
        state_ = State::newStatement;
        return SEOS;
      }
      ++tokenCount_;
      // In "if(x)y=1" the keyword is token 1 and '(' is token 2, which also starts at level 0; the
      // minimum of 4 keeps it from being classified. The level is 0 again only after the matching
      // ')', at y.
      if ((keyword_ == SLOGIF || keyword_ == SELSEIF) && parenLevel_ == 0 && tokenCount_ >= 4) {
        // The statement governed by a logical IF (or the THEN of ELSE IF).
        keyword_ = classify(pos_);
        tokenCount_ = 1;
        return keyword_;
      }
      // In "assign10tox" the label is token 2 and "to" would be read as part of the name "tox", so
      // it is split off by position.
      if (keyword_ == SASSIGN && tokenCount_ == 3 && text_.compare(pos_, 2, "to") == 0) {
        pos_ += 2;
        return STO;
      }
      return scanToken();
    // Ends the statement without scanning whatever remains of its text.
    case State::returnEndOfStatement:
      state_ = State::newStatement;
      return SEOS;
  }
  host_.message(SanMessage::ImpossibleLexicalState, {static_cast<long>(state_)});
  fatalStop();
  return SEOF;
}

// Checks the digits held in tokenText_ and returns the token for the base. With quoted set, the
// opening quote is skipped and textEnd, the digit count, stops the check before the closing one. A
// bad digit is reported once and the token is still returned.
int Lexer::scanBitString(char letter, size_t textEnd, bool quoted) {
  int base = letter == 'b' ? 2 : letter == 'o' ? 8 : 16;
  for (char c : tokenText_.substr(quoted ? 1 : 0, textEnd)) {
    if (digitValue(c) >= base) {
      host_.message(SanMessage::InvalidBinaryCharacter, {});
      break;
    }
  }
  return base == 2 ? SBITCON : base == 8 ? SOCTCON : SHEXCON;
}

// Scans the token at pos_ and moves past it. pos_ must lie inside the text, which yylex ensures by
// testing for the end first.
int Lexer::scanToken() {
  const std::string& t = text_;
  char c = t[pos_];

  if (c == stringMarker) {
    size_t end = t.find(stringMarker, pos_ + 1);
    tokenText_ = t.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    // A letter right after a constant names the base of a bit string, as in '1f'x.
    if (pos_ < t.size() && isLetter(t[pos_])) {
      char letter = t[pos_++];
      if (letter == 'b' || letter == 'o' || letter == 'x' || letter == 'z')
        return scanBitString(letter, tokenText_.size(), false);
      host_.message(SanMessage::BadBitIdentifier, {});
      return SNAME;
    }
    return SHOLLERITH;
  }

  // The flag holds for one token only, which is looked up as a statement keyword instead of being
  // scanned as a name.
  if (keywordFlag_) {
    keywordFlag_ = false;
    KeywordMatch match = matchKeyword(std::string_view(t).substr(pos_));
    pos_ += match.length;
    return match.token;
  }

  char next = pos_ + 1 < t.size() ? t[pos_ + 1] : '\0';
  if (punctuationToken(c) != SUNKNOWN) {
    // Two-character operators are tried first; otherwise "**" would come out as two SSTAR tokens.
    int twoCharacter = c == '*' && next == '*'   ? SPOWER
                       : c == '/' && next == '/' ? SCONCAT
                       : c == '<' && next == '=' ? SLE
                       : c == '<' && next == '>' ? SNE
                       : c == '=' && next == '=' ? SEQ
                       : c == '>' && next == '=' ? SGE
                                                 : SUNKNOWN;
    if (twoCharacter != SUNKNOWN) {
      pos_ += 2;
      return twoCharacter;
    }
    ++pos_;
    if (c == '/' && dataSlash_ && parenLevel_ == 0) return SSLASHD;
    // The level kept here tells yylex where the condition of an IF ends and tells the test above
    // whether a slash is outside parentheses.
    if (c == '(') ++parenLevel_;
    if (c == ')') --parenLevel_;
    return punctuationToken(c);
  }

  if (c == '.') {
    if (isDigit(next)) return scanNumber();
    KeywordMatch match = matchDotOperator(std::string_view(t).substr(pos_ + 1));
    if (match.token == SUNKNOWN) {
      ++pos_;
      return SUNKNOWN;
    }
    pos_ += 1 + match.length;
    return match.token;
  }

  if (isLetter(c)) {
    size_t start = pos_;
    size_t end = pos_;
    while (end < t.size() && (isLetter(t[end]) || isDigit(t[end]))) ++end;
    tokenText_ = t.substr(start, end - start);
    pos_ = end;
    char after = end < t.size() ? t[end] : '\0';

    // The first name after DO settles the matter, whether or not it is "while", so a later name in
    // the statement is not affected.
    if (whileExpected_) {
      whileExpected_ = false;
      if (tokenText_ == "while" && after == '(') return SWHILE;
    }
    // The name and its '=' are taken as one token, with only the name left in tokenText_.
    if (ioControl_ && after == '=') {
      ++pos_;
      return SNAMEEQ;
    }
    // "real*8 function f(x)" crunches to one name; the keyword FUNCTION
    // can only follow the type of a declaration-like statement.
    if (isTypeKeyword(keyword_) && tokenText_.size() > 8 && tokenText_.starts_with("function") &&
        isLetter(tokenText_[8]) && after == '(' && end + 1 < t.size() &&
        (t[end + 1] == ')' || isLetter(t[end + 1]))) {
      // Steps back to just behind "function", so the next call reads the function's own name. In
      // "realfunctionx(10)" style declarations the digit after '(' keeps the whole word a name.
      pos_ = start + 8;
      return SFUNCTION;
    }
    if (tokenText_.size() > static_cast<size_t>(maxNameLength)) {
      if (tokenText_.size() < 60)
        host_.message(SanMessage::NameTruncated, {tokenText_, static_cast<long>(maxNameLength), tokenText_});
      else
        host_.message(SanMessage::LongNameTruncated, {tokenText_, static_cast<long>(maxNameLength), tokenText_});
      tokenText_.resize(maxNameLength);
    }
    // The form with the letter in front, as in b'101'. tokenText_ becomes the digits between
    // quotes, which is why scanBitString is told that they are quoted.
    if (tokenText_.size() == 1 && after == stringMarker) {
      char letter = tokenText_[0];
      size_t close = t.find(stringMarker, end + 1);
      std::string digits = t.substr(end + 1, close - end - 1);
      pos_ = close + 1;
      tokenText_ = "'" + digits + "'";
      if (letter == 'b' || letter == 'o' || letter == 'x' || letter == 'z')
        return scanBitString(letter, digits.size(), true);
      host_.message(SanMessage::BadBitIdentifier, {});
      return SNAME;
    }
    return SNAME;
  }

  if (!isDigit(c)) {
    ++pos_;
    return SUNKNOWN;
  }
  return scanNumber();
}

int Lexer::scanNumber() {
  const std::string& t = text_;
  size_t start = pos_;
  size_t i = pos_;
  while (i < t.size() && isDigit(t[i])) ++i;

  // A based constant such as 16#ff. An unsupported base is reported and read as 16, and tokenText_
  // keeps the base and '#' in front of the digits.
  if (i > start && i - start <= 2 && i < t.size() && t[i] == '#') {
    int base = std::stoi(t.substr(start, i - start));
    if (base != 2 && base != 8 && base != 16) {
      host_.message(SanMessage::InvalidBase, {static_cast<long>(base)});
      base = 16;
    }
    size_t j = i + 1;
    while (j < t.size() && digitValue(t[j]) < base) ++j;
    tokenText_ = t.substr(start, j - start);
    pos_ = j;
    return base == 2 ? SBITCON : base == 8 ? SOCTCON : SHEXCON;
  }

  // The label right after DO is never a constant with an exponent:
  // DO 10 D1 = 1, N must not read "10d1" as a number.
  bool integerOnly = integerOnly_ || (keyword_ == SDO && tokenCount_ == 2);
  bool real = false;
  bool doublePrecision = false;
  if (i < t.size() && t[i] == '.') {
    // 1.EQ.2 is 1, .EQ., 2: a '.' before two letters opens an operator.
    bool operatorFollows = i + 2 < t.size() && isLower(t[i + 1]) && isLower(t[i + 2]);
    // In "1.e5" only one letter follows the point before a digit, so the point belongs to the
    // number and the exponent is read below.
    if (!operatorFollows) {
      real = true;
      ++i;
      while (i < t.size() && isDigit(t[i])) ++i;
    }
  }
  // The exponent is taken only if a digit follows the letter and optional sign; otherwise i stays
  // put and the letter begins the next token. "1e5" is real even without a point.
  if (!integerOnly && i < t.size() && (t[i] == 'e' || t[i] == 'd')) {
    size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    if (j < t.size() && isDigit(t[j])) {
      if (t[i] == 'd') doublePrecision = true; else real = true;
      i = j;
      while (i < t.size() && isDigit(t[i])) ++i;
    }
  }
  tokenText_ = t.substr(start, i - start);
  pos_ = i;
  // A 'd' exponent outranks the point: "1.5d-3" sets both flags and is SDCON.
  return doublePrecision ? SDCON : real ? SRCON : SICON;
}

// Quotes at most the first ten characters, cut before any constant so that no marker byte reaches
// the message, and then skips the rest of the statement.
void Lexer::reportUnclassifiable() {
  std::string start = text_.substr(0, 10);
  size_t marker = start.find(stringMarker);
  if (marker != std::string::npos) start.resize(marker);
  host_.message(SanMessage::Unclassifiable, {start});
  pos_ = text_.size();
}

}  // namespace zarn
