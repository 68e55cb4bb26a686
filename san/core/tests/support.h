// Test support for the front end's records: a sink that records messages
// and turns a fatal one into an exception the test can catch, a fresh run
// state, and a small reader of integer expressions that builds the same
// trees the parser builds.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

#include "san/core/expr.h"
#include "san/core/names.h"
#include "san/core/state.h"
#include "san/core/store.h"
#include "san/core/units.h"

namespace zarn::test {

struct FatalStop : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class RecordingSink final : public MessageSink {
public:
    void report(const SanDiagnostic& m) override {
        messages.push_back(m);
        if (m.text.rfind("e:", 0) == 0 || m.fatal()) ++errors;
        else if (m.text.rfind("i:", 0) != 0) ++warnings;
    }
    int errorCount() const override { return errors; }
    int warningCount() const override { return warnings; }
    [[noreturn]] void fatalExit() override { throw FatalStop(messages.empty() ? "" : messages.back().code); }

    // Codes of the messages so far, in order.
    std::vector<std::string> codes() const {
        std::vector<std::string> out;
        for (const auto& m : messages) out.push_back(m.code);
        return out;
    }

    std::vector<SanDiagnostic> messages;
    int errors = 0;
    int warnings = 0;
};

// A run state with a fresh in-memory store, default sizes set as a typical
// profile sets them, and the first unit's tables ready.
struct FrontRun {
    RecordingSink sink;
    SanState s{sink};
    FrontRun() {
        s.store = std::make_unique<InMemoryStore>(s.diag);
        for (auto [type, size] : {std::pair{typeInteger, 4}, {typeReal, 4}, {typeDouble, 8}, {typeComplex, 8},
                                  {typeDoubleComplex, 16}, {typeLogical, 4}})
            setDefaultSize(s, type, size);
        resetUnit(s);
    }
};

// Reads an integer expression with Fortran precedence (** right-assoc and
// above unary minus, which is above + -), names looked up in the current
// unit, f(args) as name references with argument lists.
class ExprReader {
public:
    ExprReader(SanState& s, std::string text) : s_(s), t_(std::move(text)) {}

    std::int32_t read() {
        std::int32_t n = sum();
        skip();
        if (p_ != t_.size()) throw std::invalid_argument("trailing text in " + t_);
        return n;
    }

private:
    void skip() {
        while (p_ < t_.size() && t_[p_] == ' ') ++p_;
    }
    bool eat(const char* token) {
        skip();
        std::string_view tok(token);
        if (t_.compare(p_, tok.size(), tok) == 0 && !(tok == "*" && t_.compare(p_, 2, "**") == 0)) {
            p_ += tok.size();
            return true;
        }
        return false;
    }
    std::int32_t sum() {
        std::int32_t left;
        if (eat("-")) {
            left = newOperator(s_, opNegate, term(), 0);
        } else {
            eat("+");
            left = term();
        }
        for (;;) {
            if (eat("+")) {
                left = newOperator(s_, opAdd, left, term());
            } else if (eat("-")) {
                left = newOperator(s_, opSubtract, left, term());
            } else {
                return left;
            }
        }
    }
    std::int32_t term() {
        std::int32_t left = power();
        for (;;) {
            if (eat("*")) {
                left = newOperator(s_, opMultiply, left, power());
            } else if (eat("/")) {
                left = newOperator(s_, opDivide, left, power());
            } else {
                return left;
            }
        }
    }
    std::int32_t power() {
        std::int32_t base = primary();
        if (eat("**")) {
            // A signed exponent, as compilers accept it.
            std::int32_t exponent = eat("-") ? newOperator(s_, opNegate, power(), 0) : power();
            return newOperator(s_, opPower, base, exponent);
        }
        return base;
    }
    std::int32_t primary() {
        skip();
        if (eat("(")) {
            std::int32_t n = sum();
            if (!eat(")")) throw std::invalid_argument("missing ) in " + t_);
            return n;
        }
        if (p_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[p_]))) {
            std::uint32_t v = 0;
            while (p_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[p_])))
                v = v * 10 + static_cast<std::uint32_t>(t_[p_++] - '0');
            return newIntConst(s_, static_cast<std::int32_t>(v));
        }
        std::string name;
        while (p_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[p_])) || t_[p_] == '_')) name += t_[p_++];
        if (name.empty()) throw std::invalid_argument("bad expression " + t_);
        std::int32_t id = lookupName(s_, name);
        if (eat("(")) {
            std::int32_t list = -1;
            if (!eat(")")) {
                ListBuilder arguments(s_);
                do {
                    arguments.add(sum());
                } while (eat(","));
                if (!eat(")")) throw std::invalid_argument("missing ) in " + t_);
                list = arguments.list();
            }
            return newNameRef(s_, id, list, 0);
        }
        return newNameRef(s_, id, 0, 0);
    }

    SanState& s_;
    std::string t_;
    std::size_t p_ = 0;
};

inline std::int32_t expr(SanState& s, const std::string& text) { return ExprReader(s, text).read(); }

}  // namespace zarn::test
