// Fresh spellings for the user's names that meet the generator's own. A
// fresh spelling keeps the name's first letter (so implicit typing gives it
// the same type) and is never longer than the name, so that a respelled
// card still ends before column 73.
#include "gen/names/user_names.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "base/str.h"
#include "flow/module/mod.h"
#include "flow/prog/prog.h"
#include "flow/stat/des.h"
#include "flow/stat/stat.h"
#include "gen/names/model.h"
#include "stage/fixed_form.h"

namespace zarn {

namespace {

// Finds user names that would clash with generated ones, picks a replacement for each, and applies
// the same table to the program model and to source cards. UserNames::of scans the whole program
// before choosing, so that a replacement meets no existing, derived or earlier replacement name.
// It must run before applyTo, which overwrites the names it reads. Lookups use lower case, while
// names without a replacement keep their own case. Names of routines outside the program are
// listed apart and left alone.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A COMMON member is stored as '_', its name, '@' and its number.
bool splitMember(std::string_view stored, std::string& name, std::string& number) {
    std::size_t at = stored.find('@');
    if (stored.size() < 2 || stored[0] != '_' || at == std::string_view::npos) return false;
    // The leading '_' guarantees that '@' is at position 1 or later, so the length cannot wrap;
    // "_x@3" gives "x" and "3".
    name = lower(stored.substr(1, at - 1));
    number = std::string(stored.substr(at + 1));
    return true;
}

// Empty table slots are skipped, so callbacks can use their pointer without a test.
template <class F>
void forEachGname(Prog* prog, F&& f) {
    if (!prog->gnames) return;
    for (Obj* o : prog->gnames->array)
        if (o) f(static_cast<Gname*>(o));
}

template <class F>
void forEachLname(Prog* prog, F&& f) {
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        if (!mod->lnames) return;
        for (Obj* o : mod->lnames->array)
            if (o) f(static_cast<Lname*>(o));
    });
}

void respellStr(const UserNames& names, Str* text) {
    if (Str_len(text) == 0) return;
    std::string fresh = names.respell(Str_s(text));
    // The text is stored only when it changed, so unaffected strings keep their contents and case.
    if (fresh != Str_s(text)) Str_as_s(text, fresh.c_str());
}

void respellDes(const UserNames& names, Des* des) {
    if (!des || !des->items) return;
    Lst_each<Ditem>(des->items.get(), [&](Ditem* d) {
        respellStr(names, &d->str1);
        respellStr(names, &d->str2);
        respellStr(names, &d->str3);
    });
}

}  // namespace

bool UserNames::isGeneratedName(std::string_view name) {
    const std::string l = lower(name);
    // The first test is a prefix match and the second finds "_zarn" anywhere, covering both the
    // fixed patterns and the suffixes of the name table. Transferable COMMON names such as "blk_1"
    // match neither, which is why derived names are tracked separately.
    if (l.rfind("zarn_", 0) == 0 || l.find("_zarn") != std::string::npos) return true;
    return l == "master" || l == "worker" || l == "master_main" || l == "worker_main";
}

UserNames UserNames::of(Prog* prog) {
    UserNames result;
    // Every name of the program, and the names the generator derives from
    // COMMON blocks and members (the transferable names).
    std::unordered_set<std::string> taken, derived;
    // Keeps the clashing names in the order found, while seen drops repeats. Numbered spellings
    // depend on this order, so walking the hash set instead could make them vary.
    std::vector<std::string> meeting;
    std::unordered_set<std::string> seen;
    auto consider = [&](const std::string& name) {
        if (seen.insert(name).second) meeting.push_back(name);
    };
    forEachGname(prog, [&](Gname* g) {
        std::string member, number;
        if (splitMember(Str_s(&g->name), member, number)) {
            taken.insert(member);
            derived.insert(member + "_" + number);
            // A member only reserves its own name and its derived one; it is not itself put up for
            // respelling here.
            return;
        }
        std::string name = lower(Str_s(&g->name));
        if (name.empty()) return;
        taken.insert(name);
        if (Prog_isCom(prog, g->num)) derived.insert(name + "_1");
        if (!isGeneratedName(name)) return;
        // A routine the program calls but does not hold keeps its name: the
        // library that holds it knows it by that name.
        if (Vec_bit(&prog->isUnknownMod, static_cast<std::uint32_t>(g->num))) result.outside_.push_back(name);
        else consider(name);
    });
    // All locals are reserved before any replacement is chosen, so a new spelling cannot capture a
    // local of some other module.
    forEachLname(prog, [&](Lname* ln) { taken.insert(lower(Str_s(&ln->name))); });
    forEachLname(prog, [&](Lname* ln) {
        std::string name = lower(Str_s(&ln->name));
        if (isGeneratedName(name) || derived.count(name)) consider(name);
    });
    // Globals need a second pass because derived is complete only after the first: a global
    // "blk_1" may be listed before the COMMON block blk that produces that name.
    forEachGname(prog, [&](Gname* g) {
        std::string name = lower(Str_s(&g->name));
        if (!derived.count(name)) return;
        if (Vec_bit(&prog->isUnknownMod, static_cast<std::uint32_t>(g->num))) result.outside_.push_back(name);
        else consider(name);
    });

    std::unordered_set<std::string> fresh;
    // Names in derived count as occupied even though the user never wrote them, since the
    // generator will.
    auto isFree = [&](const std::string& candidate) {
        return !candidate.empty() && std::isalpha(static_cast<unsigned char>(candidate[0])) &&
               !taken.count(candidate) && !derived.count(candidate) && !fresh.count(candidate) &&
               !isGeneratedName(candidate);
    };
    // This has to follow the passes above, because the last of them can still add outside names.
    for (const std::string& name : meeting) {
        // A local that stands for an outside routine keeps its name too.
        if (std::find(result.outside_.begin(), result.outside_.end(), name) != result.outside_.end()) continue;
        std::string base = name;
        // "zarn_sum" becomes "zrn_sum", one character shorter and with the same first letter. The
        // search resumes after the inserted text.
        for (std::size_t at = base.find("zarn"); at != std::string::npos; at = base.find("zarn", at + 3))
            base.replace(at, 4, "zrn");
        std::string candidate = base;
        // Digits overwrite the end of the name, so its length stays the same: "master" is tried as
        // "maste1", and from 10 on as "mast10". The loop stops before digits would replace the
        // first letter.
        for (long n = 1; !isFree(candidate) && n < 1000000; ++n) {
            std::string digits = std::to_string(n);
            if (digits.size() >= base.size()) break;
            candidate = base.substr(0, base.size() - digits.size()) + digits;
        }
        if (!isFree(candidate)) continue;  // no spelling left; the name stays as it is
        // Reserving the spelling at once keeps two clashing names from receiving the same
        // replacement.
        fresh.insert(candidate);
        result.spelling_[name] = candidate;
    }
    return result;
}

std::string UserNames::spell(std::string_view name) const {
    auto found = spelling_.find(lower(name));
    return found == spelling_.end() ? std::string(name) : found->second;
}

// Copies literals unchanged and passes each whole identifier to spell. The optional quote carries
// an open literal in and out, so text split over several calls is read as one; without it the text
// is taken to start outside a literal.
std::string UserNames::respell(std::string_view text, char* quote) const {
    std::string out;
    out.reserve(text.size());
    char open = quote ? *quote : 0;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (open) {
            out += c;
            // A doubled quote inside a literal closes it and reopens it at the next character, so
            // the text after it is still treated as literal.
            if (c == open) open = 0;
            ++i;
        } else if (c == '\'' || c == '"') {
            open = c;
            out += c;
            ++i;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            std::size_t end = i;
            while (end < text.size() && isNameChar(text[end])) ++end;
            out += spell(text.substr(i, end - i));
            i = end;
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '_') {
            // A number's exponent or a Hollerith count's letter is no name.
            std::size_t end = i;
            while (end < text.size() && isNameChar(text[end])) ++end;
            // The whole run is copied, so "1e5" stays intact. A run starting with '_' is copied
            // too, which is why stored COMMON members need their own handling in applyTo.
            out.append(text.substr(i, end - i));
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    if (quote) *quote = open;
    return out;
}

// The caller passes the same quote for successive cards, so a literal continued on the next card
// is not respelled. Cards returned early leave it as it was.
std::string UserNames::respellCard(const std::string& line, char& quote) const {
    if (empty() || carriesNoStatement(line)) return line;
    // Columns 1 to 6 (up to a tab there, or the '&' of a '&' card) stay.
    std::size_t from = kStatementColumn - 1;
    if (!line.empty() && line[0] == '&') {
        from = 1;
    } else {
        std::size_t tab = line.substr(0, kStatementColumn - 1).find('\t');
        if (tab != std::string::npos) from = tab + 1;
    }
    if (from >= line.size()) return line;
    // The statement field ends at column 72 or at an inline comment; what
    // follows (a comment, the sequence field) keeps its columns.
    std::size_t end = std::min(line.size(), kStatementColumn - 1 + kStandardFieldWidth);
    if (from > end) return line;
    // This scan works on a copy, because respell must start from the original state and update
    // quote itself.
    char open = quote;
    std::size_t stop = from;
    for (; stop < end; ++stop) {
        char c = line[stop];
        if (open) {
            if (c == open) open = 0;
        } else if (c == '\'' || c == '"') {
            open = c;
        } else if (c == '!') {
            break;
        }
    }
    std::string field = respell(std::string_view(line).substr(from, stop - from), &quote);
    // Blanks replace the characters a shorter spelling frees, so an inline comment or sequence
    // field stays in its column. If "zarn_sum" becomes "zrn_sum", one blank is added. Nothing is
    // padded when the field ends the card.
    if (stop < line.size()) field.resize(std::max(field.size(), stop - from), ' ');
    return line.substr(0, from) + field + line.substr(stop);
}

void UserNames::applyTo(Prog* prog) const {
    if (empty()) return;
    forEachGname(prog, [&](Gname* g) {
        std::string member, number;
        if (splitMember(Str_s(&g->name), member, number)) {
            // Members are split first because respell would skip the stored form with its leading
            // underscore. The prefix and number are put back so that splitMember still recognises
            // the result.
            std::string fresh = spell(member);
            if (fresh != member) Str_as_s(&g->name, ("_" + fresh + "@" + number).c_str());
            return;
        }
        respellStr(*this, &g->name);
    });
    forEachLname(prog, [&](Lname* ln) {
        respellStr(*this, &ln->name);
        if (!ln->dims) return;
        for (Obj* o : ln->dims->array)
            if (o) {
                // Bounds are held as text that can mention other names, so they go through respell
                // and not through a single lookup.
                respellStr(*this, &static_cast<Dim*>(o)->slow);
                respellStr(*this, &static_cast<Dim*>(o)->sup);
            }
    });
    // Both ends of the range are included, and lines without a statement are passed over.
    for (std::int32_t line = prog->firstLine; line <= prog->lastLine; ++line) {
        if (!Prog_hasStat(prog, line)) continue;
        HeldStat stat(prog, line);
        if (!stat) continue;
        respellDes(*this, stat->des.get());
        if (Dol* dol = stat->dol.get()) {
            respellStr(*this, &dol->slow);
            respellStr(*this, &dol->sup);
            respellStr(*this, &dol->sstep);
            respellStr(*this, &dol->sparts);
            respellDes(*this, dol->des.get());
        }
        // This must follow the edits to the descriptor and the DO part, so that the change is
        // reported with all strings in their final form.
        Prog_chgStat(prog, stat.get());
    }
}

}  // namespace zarn
