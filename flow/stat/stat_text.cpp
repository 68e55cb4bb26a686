// Classification of specification statements, statement functions and
// pragma lines from their text in the joined source. The text of a long
// statement with many continuation lines is collected in a growing string.
#include <cctype>
#include <string>

#include "flow/module/mod.h"
#include "flow/stat/stat.h"
#include "stage/fixed_form.h"

namespace zarn {

namespace {

// The statement field of a card, by the card rules of the front end, up to
// an inline comment.
std::string statementField(const std::string& line) {
    std::string field = readFixedFormCard(line).text;
    std::size_t bang = field.find('!');
    return bang == std::string::npos ? field : field.substr(0, bang);
}

void appendSignificant(std::string& text, const std::string& part) {
    for (char c : part)
        if (!std::isspace(static_cast<unsigned char>(c))) text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The text of the statement's lines, blanks dropped and lower-cased; with
// `cards` the comment cards are skipped and only statement fields count.
std::string collect(const Stat* stat, FS* src, bool cards) {
    std::string text;
    long at = stat->gst->pos;
    if (!FS_setpos(src, &at)) return text;
    Str* line = Str_new();
    for (std::int32_t n = stat->start; n <= stat->end; ++n) {
        if (!Str_gets(line, src)) break;
        std::string card = Str_s(line);
        if (!cards) appendSignificant(text, card);
        else if (!carriesNoStatement(card)) appendSignificant(text, statementField(card));
    }
    Str_del(line);
    return text;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

void Stat_rdText(Stat* stat, FS* src) {
    if (!Stat_check(stat) || !FS_check(src)) return;
    if (!stat->gst) {
        Flow_internal(unitStat, "stat->gst != NULL");
        return;
    }
    Gst* gst = stat->gst.get();
    gst->code2 = 0;
    if (gst->code != 2 && gst->code != 8 && gst->code != 9) return;
    long saved = 0;
    if (!FS_getpos(src, &saved)) return;
    if (gst->code == 8) {
        std::string text = collect(stat, src, false);
        // The first character is the comment mark of column 1.
        std::string pragma = text.size() > 1 ? text.substr(1) : std::string();
        static const struct {
            const char* prefix;
            std::int32_t code2;
        } pragmas[] = {{"$zarndo", Gst2_do},           {"$zarnpardo", Gst2_pardo},
                       {"$zarnseqdo", Gst2_seqdo},     {"$zarnparbegin", Gst2_parbegin},
                       {"$zarnparend", Gst2_parendOrData}, {"$zarndata", Gst2_parendOrData}};
        for (const auto& p : pragmas)
            if (startsWith(pragma, p.prefix)) {
                gst->code2 = p.code2;
                break;
            }
    } else {
        std::string text = collect(stat, src, true);
        if (gst->code == 9) {
            std::size_t end = 0;
            while (end < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_' || text[end] == '$'))
                ++end;
            Lname* ln = stat->mod ? Mod_findLname(stat->mod, text.substr(0, end).c_str()) : nullptr;
            if (!ln) {
                Flow_internal(unitStat, "lname != NULL");
            } else {
                Vec_set(&stat->mod->isStatFun, static_cast<std::uint32_t>(ln->num));
                ln->declLine = stat->start;
            }
        } else {
            static const struct {
                const char* prefix;
                std::int32_t code2;
            } statements[] = {{"equivalence(", Gst2_equivalence},
                              {"parameter(", Gst2_parameter},
                              {"implicitnone", Gst2_implicitNone},
                              {"implicit", Gst2_implicit},
                              {"external", Gst2_external}};
            for (const auto& s : statements)
                if (startsWith(text, s.prefix)) {
                    gst->code2 = s.code2;
                    break;
                }
            if (gst->code2 == Gst2_implicitNone && stat->mod) stat->mod->hasImplicitNone = 1;
        }
    }
    FS_setpos(src, &saved);
}

}  // namespace zarn
