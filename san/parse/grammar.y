/* LALR(1) grammar of Fortran 77 statements for zarn.san. The lexer hands
   over one crunched statement at a time; every action is one call to a
   named function of actions.h that builds the front end's records. */

%define api.pure full
%define api.prefix {zarn_yy}
%define api.token.prefix {TOK_}
%define api.value.type {std::int32_t}
%define parse.error custom
%param {zarn::Parser& parser}

/* Five shift/reduce conflicts, each resolved by shifting, all harmless:
   - two where a control list is one parenthesised unit, "READ (N) X": the
     expression closes the list at once (rule ioctl: ( fexpr )) instead of
     becoming a one-clause list; both file it as the used unit;
   - two where a name in an IMPLICIT length, "IMPLICIT CHARACTER*N (A)", is
     followed by '(': it is read as a reference; a length there must be a
     constant or be parenthesised, so no valid statement is lost;
   - one where a '/' follows a length expression in a declaration; there the
     lexer hands over SSLASHD, so the plain '/' of that alternative never
     comes. */
%expect 5

%code requires {
#include <cstdint>
namespace zarn { struct Parser; }
}

%code {
// The skeleton renames yylex to its prefixed name, which would reach the
// lexer's own yylex too; the parser calls the plain one below.
#undef yylex

#include <cstring>
#include <string>

#include "san/parse/actions.h"
#include "san/parse/keywords.h"

namespace {

int yylex(std::int32_t*, zarn::Parser& parser) { return parser.lexer.yylex(); }

void zarn_yyerror(zarn::Parser& parser, const char* text) {
  // The skeleton's own wording for a full stack is not ours.
  zarn::reportParseError(parser, std::strcmp(text, "memory exhausted") == 0
                                     ? "parser stack overflow" : text);
}

}  // namespace

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
}

%code {
// The lexer returns the token numbers of keywords.h.
static_assert(
    +TOK_SEOS == +zarn::SEOS && +TOK_SCOMMENT == +zarn::SCOMMENT && +TOK_SLABEL == +zarn::SLABEL &&
    +TOK_SUNKNOWN == +zarn::SUNKNOWN && +TOK_SHOLLERITH == +zarn::SHOLLERITH &&
    +TOK_SICON == +zarn::SICON && +TOK_SRCON == +zarn::SRCON && +TOK_SDCON == +zarn::SDCON &&
    +TOK_SBITCON == +zarn::SBITCON && +TOK_SOCTCON == +zarn::SOCTCON &&
    +TOK_SHEXCON == +zarn::SHEXCON && +TOK_STRUE == +zarn::STRUE && +TOK_SFALSE == +zarn::SFALSE &&
    +TOK_SNAME == +zarn::SNAME && +TOK_SNAMEEQ == +zarn::SNAMEEQ && +TOK_SFIELD == +zarn::SFIELD &&
    +TOK_SSCALE == +zarn::SSCALE && +TOK_SINCLUDE == +zarn::SINCLUDE && +TOK_SLET == +zarn::SLET &&
    +TOK_SASSIGN == +zarn::SASSIGN && +TOK_SAUTOMATIC == +zarn::SAUTOMATIC &&
    +TOK_SBACKSPACE == +zarn::SBACKSPACE && +TOK_SBLOCK == +zarn::SBLOCK &&
    +TOK_SCALL == +zarn::SCALL && +TOK_SCHARACTER == +zarn::SCHARACTER &&
    +TOK_SCLOSE == +zarn::SCLOSE && +TOK_SCOMMON == +zarn::SCOMMON &&
    +TOK_SCOMPLEX == +zarn::SCOMPLEX && +TOK_SCONTINUE == +zarn::SCONTINUE &&
    +TOK_SDATA == +zarn::SDATA && +TOK_SDCOMPLEX == +zarn::SDCOMPLEX &&
    +TOK_SDIMENSION == +zarn::SDIMENSION && +TOK_SDO == +zarn::SDO &&
    +TOK_SDOUBLE == +zarn::SDOUBLE && +TOK_SELSE == +zarn::SELSE && +TOK_SELSEIF == +zarn::SELSEIF &&
    +TOK_SEND == +zarn::SEND && +TOK_SENDFILE == +zarn::SENDFILE && +TOK_SENDIF == +zarn::SENDIF &&
    +TOK_SENTRY == +zarn::SENTRY && +TOK_SEQUIV == +zarn::SEQUIV &&
    +TOK_SEXTERNAL == +zarn::SEXTERNAL && +TOK_SFORMAT == +zarn::SFORMAT &&
    +TOK_SFUNCTION == +zarn::SFUNCTION && +TOK_SGOTO == +zarn::SGOTO &&
    +TOK_SASGOTO == +zarn::SASGOTO && +TOK_SCOMPGOTO == +zarn::SCOMPGOTO &&
    +TOK_SARITHIF == +zarn::SARITHIF && +TOK_SLOGIF == +zarn::SLOGIF &&
    +TOK_SIMPLICIT == +zarn::SIMPLICIT && +TOK_SINQUIRE == +zarn::SINQUIRE &&
    +TOK_SINTEGER == +zarn::SINTEGER && +TOK_SINTRINSIC == +zarn::SINTRINSIC &&
    +TOK_SLOGICAL == +zarn::SLOGICAL && +TOK_SNAMELIST == +zarn::SNAMELIST &&
    +TOK_SOPEN == +zarn::SOPEN && +TOK_SPARAM == +zarn::SPARAM && +TOK_SPAUSE == +zarn::SPAUSE &&
    +TOK_SPRINT == +zarn::SPRINT && +TOK_SPROGRAM == +zarn::SPROGRAM &&
    +TOK_SPUNCH == +zarn::SPUNCH && +TOK_SREAD == +zarn::SREAD && +TOK_SREAL == +zarn::SREAL &&
    +TOK_SRETURN == +zarn::SRETURN && +TOK_SREWIND == +zarn::SREWIND && +TOK_SSAVE == +zarn::SSAVE &&
    +TOK_SSTATIC == +zarn::SSTATIC && +TOK_SSTOP == +zarn::SSTOP &&
    +TOK_SSUBROUTINE == +zarn::SSUBROUTINE && +TOK_STHEN == +zarn::STHEN && +TOK_STO == +zarn::STO &&
    +TOK_SUNDEFINED == +zarn::SUNDEFINED && +TOK_SWRITE == +zarn::SWRITE &&
    +TOK_SLPAR == +zarn::SLPAR && +TOK_SRPAR == +zarn::SRPAR && +TOK_SEQUALS == +zarn::SEQUALS &&
    +TOK_SCOLON == +zarn::SCOLON && +TOK_SCOMMA == +zarn::SCOMMA &&
    +TOK_SCURRENCY == +zarn::SCURRENCY && +TOK_SPLUS == +zarn::SPLUS &&
    +TOK_SMINUS == +zarn::SMINUS && +TOK_SSTAR == +zarn::SSTAR && +TOK_SSLASH == +zarn::SSLASH &&
    +TOK_SPOWER == +zarn::SPOWER && +TOK_SCONCAT == +zarn::SCONCAT && +TOK_SAND == +zarn::SAND &&
    +TOK_SOR == +zarn::SOR && +TOK_SNEQV == +zarn::SNEQV && +TOK_SEQV == +zarn::SEQV &&
    +TOK_SNOT == +zarn::SNOT && +TOK_SEQ == +zarn::SEQ && +TOK_SLT == +zarn::SLT &&
    +TOK_SGT == +zarn::SGT && +TOK_SLE == +zarn::SLE && +TOK_SGE == +zarn::SGE &&
    +TOK_SNE == +zarn::SNE && +TOK_SENDDO == +zarn::SENDDO && +TOK_SEXIT == +zarn::SEXIT &&
    +TOK_SNCUBECHAR == +zarn::SNCUBECHAR && +TOK_SBYTE == +zarn::SBYTE &&
    +TOK_SWHILE == +zarn::SWHILE && +TOK_SSLASHD == +zarn::SSLASHD,
    "grammar and lexer disagree on a token number");
}

%token SEOS 1 SCOMMENT 2 SLABEL 3 SUNKNOWN 4 SHOLLERITH 5 SICON 6 SRCON 7
%token SDCON 8 SBITCON 9 SOCTCON 10 SHEXCON 11 STRUE 12 SFALSE 13 SNAME 14
%token SNAMEEQ 15 SFIELD 16 SSCALE 17 SINCLUDE 18 SLET 19 SASSIGN 20
%token SAUTOMATIC 21 SBACKSPACE 22 SBLOCK 23 SCALL 24 SCHARACTER 25 SCLOSE 26
%token SCOMMON 27 SCOMPLEX 28 SCONTINUE 29 SDATA 30 SDCOMPLEX 31 SDIMENSION 32
%token SDO 33 SDOUBLE 34 SELSE 35 SELSEIF 36 SEND 37 SENDFILE 38 SENDIF 39
%token SENTRY 40 SEQUIV 41 SEXTERNAL 42 SFORMAT 43 SFUNCTION 44 SGOTO 45
%token SASGOTO 46 SCOMPGOTO 47 SARITHIF 48 SLOGIF 49 SIMPLICIT 50 SINQUIRE 51
%token SINTEGER 52 SINTRINSIC 53 SLOGICAL 54 SNAMELIST 55 SOPEN 56 SPARAM 57
%token SPAUSE 58 SPRINT 59 SPROGRAM 60 SPUNCH 61 SREAD 62 SREAL 63 SRETURN 64
%token SREWIND 65 SSAVE 66 SSTATIC 67 SSTOP 68 SSUBROUTINE 69 STHEN 70 STO 71
%token SUNDEFINED 72 SWRITE 73 SLPAR 74 SRPAR 75 SEQUALS 76 SCOLON 77
%token SCOMMA 78 SCURRENCY 79 SPLUS 80 SMINUS 81 SSTAR 82 SSLASH 83 SPOWER 84
%token SCONCAT 85 SAND 86 SOR 87 SNEQV 88 SEQV 89 SNOT 90 SEQ 91 SLT 92 SGT 93
%token SLE 94 SGE 95 SNE 96 SENDDO 97 SEXIT 98 SNCUBECHAR 99 SBYTE 100
%token SWHILE 101 SSLASHD 102

/* Operators from the loosest binding to the tightest. Unary plus and minus
   (UNARY) bind tighter than * and / but looser than **. */
%left SEQV SNEQV
%left SOR
%left SAND
%precedence SNOT
%nonassoc SEQ SGT SLT SGE SLE SNE
%left SCONCAT
%left SPLUS SMINUS
%left SSTAR SSLASH
%precedence UNARY
%right SPOWER

%start program

%%

program:
    %empty
  | program stat SEOS                    { zarn::actStatementEnd(parser); }
  ;

stat:
    thislabel entry                      { zarn::actUnitHeader(parser, $2); }
  | thislabel spec                       { zarn::actSpecificationStatement(parser); }
  | thislabel exec                       { zarn::actExecutableStatement(parser); }
  | thislabel SINCLUDE filename          { zarn::actInclude(parser); }
  | thislabel SEND end_spec              { zarn::actEnd(parser); }
  | thislabel SUNKNOWN                   { zarn::actUnclassifiable(parser); }
  | error                                { zarn::actRecoverStatement(parser); yyerrok; yyclearin; }
  ;

thislabel:
    SLABEL                               { $$ = zarn::actStatementLabel(parser); }
  ;

entry:
    SPROGRAM new_proc progname           { $$ = zarn::actProgram(parser, false); }
  | SPROGRAM new_proc progname progarglist { $$ = zarn::actProgram(parser, true); }
  | SBLOCK new_proc progname             { $$ = zarn::actBlockData(parser, $3); }
  | SSUBROUTINE new_proc entryname arglist { $$ = zarn::actSubroutine(parser, $3); }
  | SFUNCTION new_proc entryname arglist { $$ = zarn::actFunction(parser, $3, 0); }
  | type SFUNCTION new_proc entryname arglist { $$ = zarn::actFunction(parser, $4, $1); }
  | SENTRY entryname arglist             { $$ = zarn::actEntry(parser, $2); }
  ;

new_proc:
    %empty                               { zarn::actNewUnit(parser); }
  ;

entryname:
    name                                 { $$ = zarn::actUnitName(parser, $1); }
  ;

name:
    SNAME                                { $$ = zarn::actName(parser); }
  ;

progname:
    %empty                               { $$ = 0; }
  | SNAME                                { $$ = zarn::actProgramName(parser); }
  ;

progarglist:
    SLPAR SRPAR
  | SLPAR progargs SRPAR
  ;

progargs:
    progarg
  | progargs SCOMMA progarg
  ;

progarg:
    SNAME
  | SNAME SEQUALS SNAME
  ;

arglist:
    %empty                               { $$ = 0; }
  | SLPAR SRPAR                          { $$ = 0; }
  | SLPAR args SRPAR                     { $$ = 0; }
  ;

args:
    arg
  | args SCOMMA arg
  ;

arg:
    name                                 { $$ = zarn::actFormalArgument(parser, $1); }
  | SSTAR
  ;

filename:
    SHOLLERITH                           { $$ = zarn::actIncludeName(parser); }
  ;

spec:
    dcl                                  { zarn::actDeclarationStatement(parser); }
  | common                               { zarn::actOtherStatement(parser); }
  | external                             { zarn::actExternalStatement(parser, $1); }
  | intrinsic                            { zarn::actIntrinsicStatement(parser, $1); }
  | equivalence                          { zarn::actEquivalenceStatement(parser, $1); }
  | data                                 { zarn::actDataStatement(parser); }
  | implicit                             { zarn::actOtherStatement(parser); }
  | namelist                             { zarn::actOtherStatement(parser); }
  | SSAVE                                { zarn::actSaveAll(parser); }
  | SSAVE savelist                       { zarn::actSaveStatement(parser); }
  | SFORMAT                              { zarn::actFormat(parser); }
  | SPARAM in_dcl SLPAR paramlist SRPAR  { zarn::actOtherStatement(parser); }
  ;

dcl:
    type opt_comma name in_dcl new_dcl dims lengspec SSLASH vallist SSLASH
                                         { $$ = zarn::actDeclareName(parser, $3, $7); }
  | dcl SCOMMA name dims lengspec SSLASH vallist SSLASH
                                         { $$ = zarn::actDeclareName(parser, $3, $5); }
  | type opt_comma name in_dcl new_dcl dims lengspec
                                         { $$ = zarn::actDeclareName(parser, $3, $7); }
  | dcl SCOMMA name dims lengspec        { $$ = zarn::actDeclareName(parser, $3, $5); }
  | dcl SSLASHD datainit vallist SSLASHD
  ;

new_dcl:
    %empty                               { zarn::actNewDeclaration(parser); }
  ;

type:
    typespec lengspec                    { $$ = zarn::actTypeLength(parser, $1, $2); }
  | SNCUBECHAR expr SRPAR                { $$ = zarn::actCharacterLen(parser, $2); }
  ;

typespec:
    typename                             { $$ = zarn::actTypeName(parser, $1); }
  ;

typename:
    SINTEGER                             { $$ = 3; }
  | SREAL                                { $$ = 4; }
  | SCOMPLEX                             { $$ = 6; }
  | SDOUBLE                              { $$ = 5; }
  | SDCOMPLEX                            { $$ = 7; }
  | SLOGICAL                             { $$ = 8; }
  | SCHARACTER                           { $$ = 9; }
  | SBYTE                                { $$ = 11; }
  | SUNDEFINED                           { $$ = 0; }
  | SDIMENSION                           { $$ = 0; }
  | SAUTOMATIC                           { $$ = zarn::actUnsupportedClass(parser, zarn::SanMessage::AutomaticNotSupported); }
  | SSTATIC                              { $$ = zarn::actUnsupportedClass(parser, zarn::SanMessage::StaticNotSupported); }
  ;

lengspec:
    %empty                               { $$ = zarn::actDefaultLength(parser); }
  | SSTAR intonlyon expr intonlyoff      { $$ = zarn::actLength(parser, $3); }
  | SSTAR intonlyon SLPAR SSTAR SRPAR intonlyoff { $$ = -1; }
  ;

common:
    SCOMMON in_dcl var                   { $$ = zarn::actBlankCommonMember(parser, $3); }
  | SCOMMON in_dcl comblock var          { $$ = zarn::actCommonMember(parser, $3, $4); }
  | common opt_comma comblock opt_comma var { $$ = zarn::actCommonMember(parser, $3, $5); }
  | common SCOMMA var                    { $$ = zarn::actCommonMember(parser, $1, $3); }
  ;

comblock:
    SCONCAT                              { $$ = zarn::actBlankCommonBlock(parser); }
  | SSLASH SNAME SSLASH                  { $$ = zarn::actNamedCommonBlock(parser); }
  ;

external:
    SEXTERNAL in_dcl name                { $$ = zarn::actExternal(parser, 0, $3); }
  | external SCOMMA name                 { $$ = zarn::actExternal(parser, $1, $3); }
  ;

intrinsic:
    SINTRINSIC in_dcl name               { $$ = zarn::actIntrinsic(parser, 0, $3); }
  | intrinsic SCOMMA name                { $$ = zarn::actIntrinsic(parser, $1, $3); }
  ;

equivalence:
    SEQUIV in_dcl equivset               { $$ = zarn::actAppend(parser, 0, $3); }
  | equivalence SCOMMA equivset          { $$ = zarn::actAppend(parser, $1, $3); }
  ;

equivset:
    SLPAR equivlist SRPAR                { $$ = $2; }
  ;

equivlist:
    lhs                                  { $$ = zarn::actAppend(parser, 0, $1); }
  | equivlist SCOMMA lhs                 { $$ = zarn::actAppend(parser, $1, $3); }
  ;

data:
    SDATA in_data datalist
  | data opt_comma datalist
  ;

in_data:
    %empty                               { zarn::actInData(parser); }
  ;

datalist:
    datainit datavarlist SSLASH datapop vallist SSLASH
  ;

datainit:
    %empty
  ;

datapop:
    %empty
  ;

vallist:
    valstart val
  | vallist SCOMMA val
  ;

/* The mid-rule of the value list: its count starts here. */
valstart:
    %empty                               { zarn::actValueListStart(parser); }
  ;

val:
    value                                { zarn::actCountValue(parser); }
  | simple SSTAR value                   { zarn::actRepeatedValue(parser, $1); }
  ;

value:
    simple
  | addop simple
  | complex_const
  ;

savelist:
    saveitem
  | savelist SCOMMA saveitem
  ;

saveitem:
    name                                 { zarn::actSaveName(parser, $1); }
  | SCONCAT
  | SSLASH SNAME SSLASH
  ;

paramlist:
    paramitem
  | paramlist SCOMMA paramitem
  ;

paramitem:
    name SEQUALS expr                    { zarn::actParameter(parser, $1, $3); }
  ;

var:
    name dims                            { $$ = zarn::actVariableDimensions(parser, $1); }
  ;

datavar:
    lhs                                  { zarn::actDataVariable(parser, $1); }
  | SLPAR datavarlist SCOMMA dospec SRPAR
  ;

datavarlist:
    datavar
  | datavarlist SCOMMA datavar
  ;

dims:
    %empty                               { zarn::actNoDimensions(parser); }
  | SLPAR dimlist SRPAR
  ;

dimlist:
    dimstart dim
  | dimlist SCOMMA dim
  ;

/* The mid-rule of a dimension list: the dimension table starts empty. */
dimstart:
    %empty                               { zarn::actNoDimensions(parser); }
  ;

dim:
    ubound                               { zarn::actDimension(parser, 0, $1); }
  | expr SCOLON ubound                   { zarn::actDimension(parser, $1, $3); }
  ;

ubound:
    SSTAR                                { $$ = -1; }
  | expr
  ;

labellist:
    label
  | labellist SCOMMA label
  ;

label:
    SICON                                { $$ = zarn::actLabelReference(parser); }
  ;

implicit:
    SIMPLICIT in_dcl implicitstart implist
  | implicit SCOMMA implicitnext implist
  ;

/* The mid-rules of IMPLICIT: the type after IMPLICIT, or after a comma,
   is read as a keyword. */
implicitstart:
    %empty                               { zarn::actKeywordNext(parser); }
  ;

implicitnext:
    %empty                               { zarn::actKeywordNext(parser); }
  ;

implist:
    imptype SLPAR letgroups SRPAR
  | imptype                              { zarn::actImplicitWithoutLetters(parser); }
  ;

imptypestart:
    %empty                               { zarn::actKeywordNext(parser); }
  ;

imptype:
    imptypestart type                    { $$ = $2; }
  ;

letgroups:
    letgroup
  | letgroups SCOMMA letgroup
  ;

letgroup:
    letter                               { zarn::actImplicitLetters(parser, $1, $1); }
  | letter SMINUS letter                 { zarn::actImplicitLetters(parser, $1, $3); }
  ;

letter:
    SNAME                                { $$ = zarn::actLetter(parser); }
  ;

namelist:
    SNAMELIST
  | namelist namelistentry
  ;

namelistentry:
    namelistname namelistlist            { zarn::actNamelistGroup(parser, $1, $2); }
  ;

namelistname:
    SSLASH SNAME SSLASH                  { $$ = zarn::actNamelistName(parser); }
  ;

namelistlist:
    name                                 { $$ = zarn::actNamelistMember(parser, 0, $1); }
  | namelistlist SCOMMA name             { $$ = zarn::actNamelistMember(parser, $1, $3); }
  ;

in_dcl:
    %empty                               { zarn::actInDeclarations(parser); }
  ;

funarglist:
    %empty                               { $$ = -1; }
  | funargs
  ;

funargs:
    expr                                 { $$ = zarn::actAppend(parser, 0, $1); }
  | funargs SCOMMA expr                  { $$ = zarn::actAppend(parser, $1, $3); }
  ;

expr:
    uexpr
  | SLPAR expr SRPAR                     { $$ = $2; }
  | complex_const
  ;

uexpr:
    lhs
  | simple_const
  | expr addop expr %prec SPLUS          { $$ = zarn::actBinary(parser, $2, $1, $3); }
  | expr SSTAR expr                      { $$ = zarn::actBinary(parser, 3, $1, $3); }
  | expr SSLASH expr                     { $$ = zarn::actBinary(parser, 4, $1, $3); }
  | expr SPOWER expr                     { $$ = zarn::actBinary(parser, 5, $1, $3); }
  | addop expr %prec UNARY               { $$ = zarn::actUnary(parser, $1, $2); }
  | expr relop expr %prec SEQ            { $$ = zarn::actBinary(parser, $2, $1, $3); }
  | expr SEQV expr                       { $$ = zarn::actBinary(parser, 9, $1, $3); }
  | expr SNEQV expr                      { $$ = zarn::actBinary(parser, 10, $1, $3); }
  | expr SOR expr                        { $$ = zarn::actBinary(parser, 7, $1, $3); }
  | expr SAND expr                       { $$ = zarn::actBinary(parser, 8, $1, $3); }
  | SNOT expr                            { $$ = zarn::actUnary(parser, 11, $2); }
  | expr SCONCAT expr                    { $$ = zarn::actBinary(parser, 12, $1, $3); }
  ;

addop:
    SPLUS                                { $$ = 1; }
  | SMINUS                               { $$ = 2; }
  ;

relop:
    SEQ                                  { $$ = 14; }
  | SGT                                  { $$ = 15; }
  | SLT                                  { $$ = 13; }
  | SGE                                  { $$ = 18; }
  | SLE                                  { $$ = 16; }
  | SNE                                  { $$ = 17; }
  ;

lhs:
    name                                 { $$ = zarn::actNameReference(parser, $1, 0, 0); }
  | name substring                       { $$ = zarn::actNameReference(parser, $1, 0, $2); }
  | name SLPAR funarglist SRPAR          { $$ = zarn::actNameReference(parser, $1, $3, 0); }
  | name SLPAR funarglist SRPAR substring { $$ = zarn::actNameReference(parser, $1, $3, $5); }
  ;

substring:
    SLPAR opt_expr SCOLON opt_expr SRPAR { $$ = zarn::actSubstring(parser, $2, $4); }
  ;

opt_expr:
    %empty                               { $$ = 0; }
  | expr
  ;

simple:
    name                                 { $$ = zarn::actNameReference(parser, $1, 0, 0); }
  | simple_const
  ;

simple_const:
    STRUE                                { $$ = zarn::actLogicalConstant(parser, true); }
  | SFALSE                               { $$ = zarn::actLogicalConstant(parser, false); }
  | SHOLLERITH                           { $$ = zarn::actTextConstant(parser, 14); }
  | SICON                                { $$ = zarn::actIntegerConstant(parser); }
  | SRCON                                { $$ = zarn::actTextConstant(parser, 2001); }
  | SDCON                                { $$ = zarn::actTextConstant(parser, 2002); }
  | bit_const
  ;

complex_const:
    SLPAR uexpr SCOMMA uexpr SRPAR       { $$ = zarn::actComplexConstant(parser, $2, $4); }
  ;

bit_const:
    SHEXCON                              { $$ = zarn::actTextConstant(parser, 2005); }
  | SOCTCON                              { $$ = zarn::actTextConstant(parser, 2005); }
  | SBITCON                              { $$ = zarn::actTextConstant(parser, 2005); }
  ;

fexpr:
    unpar_fexpr
  | SLPAR fexpr SRPAR                    { $$ = $2; }
  ;

unpar_fexpr:
    lhs
  | simple_const
  | fexpr addop fexpr %prec SPLUS        { $$ = zarn::actBinary(parser, $2, $1, $3); }
  | fexpr SSTAR fexpr                    { $$ = zarn::actBinary(parser, 3, $1, $3); }
  | fexpr SSLASH fexpr                   { $$ = zarn::actBinary(parser, 4, $1, $3); }
  | fexpr SPOWER fexpr                   { $$ = zarn::actBinary(parser, 5, $1, $3); }
  | addop fexpr %prec UNARY              { $$ = zarn::actUnary(parser, $1, $2); }
  | fexpr SCONCAT fexpr                  { $$ = zarn::actBinary(parser, 12, $1, $3); }
  ;

exec:
    iffable
  | SDO end_spec intonlyon label intonlyoff opt_comma dospecw
                                         { zarn::actDo(parser, $4, $7); }
  | SDO end_spec opt_comma dospecw        { zarn::actDo(parser, -1, $4); }
  | SENDDO                               { zarn::actEndDo(parser); }
  | SENDDO SNAME                         { zarn::actEndDo(parser); }
  | logif iffable                        { zarn::actLogicalIf(parser, $1); }
  | logif STHEN                          { zarn::actIfThen(parser, $1); }
  | SELSEIF end_spec SLPAR expr SRPAR STHEN { zarn::actElseIf(parser, $4); }
  | SELSEIF end_spec SLPAR expr SRPAR STHEN SNAME { zarn::actElseIf(parser, $4); }
  | SELSE end_spec                       { zarn::actElse(parser); }
  | SELSE SNAME end_spec                 { zarn::actElse(parser); }
  | SENDIF end_spec                      { zarn::actEndIf(parser); }
  | SENDIF SNAME end_spec                { zarn::actEndIf(parser); }
  ;

logif:
    SLOGIF end_spec SLPAR expr SRPAR     { $$ = $4; }
  ;

dospec:
    name SEQUALS exprlist                { $$ = zarn::actDoControl(parser, $1, $3); }
  ;

dospecw:
    dospec
  | SWHILE SLPAR expr SRPAR              { $$ = zarn::actWhileControl(parser, $3); }
  ;

iffable:
    let lhs SEQUALS expr                 { zarn::actAssignment(parser, $2, $4); }
  | SASSIGN end_spec assignlabel STO name { zarn::actAssign(parser, $5); }
  | SCONTINUE end_spec                   { zarn::actContinue(parser); }
  | goto
  | io                                   { zarn::actClearIoControl(parser); }
  | SARITHIF end_spec SLPAR expr SRPAR label SCOMMA label SCOMMA label
                                         { zarn::actArithmeticIf(parser, $4); }
  | call                                 { zarn::actCall(parser, $1, -1); }
  | call SLPAR SRPAR                     { zarn::actCall(parser, $1, -1); }
  | call SLPAR callarglist SRPAR         { zarn::actCall(parser, $1, $3); }
  | SRETURN end_spec opt_expr            { zarn::actReturn(parser, $3); }
  | SEXIT end_spec                       { zarn::actExit(parser); }
  | stop end_spec opt_expr               { zarn::actStop(parser, $3); }
  ;

assignlabel:
    SICON                                { $$ = zarn::actAssignLabel(parser); }
  ;

let:
    SLET                                 { zarn::actLet(parser); }
  ;

goto:
    SGOTO end_spec label                 { zarn::actGoto(parser, $3); }
  | SASGOTO end_spec name                { zarn::actAssignedGoto(parser, $3, false); }
  | SASGOTO end_spec name opt_comma SLPAR labellist SRPAR
                                         { zarn::actAssignedGoto(parser, $3, true); }
  | SCOMPGOTO end_spec SLPAR labellist SRPAR opt_comma expr
                                         { zarn::actComputedGoto(parser, $7); }
  ;

opt_comma:
    %empty
  | SCOMMA
  ;

call:
    SCALL end_spec name                  { $$ = zarn::actCallName(parser, $3); }
  ;

callarglist:
    callarg                              { $$ = zarn::actCallArgument(parser, 0, $1); }
  | callarglist SCOMMA callarg           { $$ = zarn::actCallArgument(parser, $1, $3); }
  ;

callarg:
    expr
  | SSTAR label                          { $$ = zarn::actAlternateReturn(parser); }
  ;

stop:
    SPAUSE                               { $$ = 0; }
  | SSTOP                                { $$ = 1; }
  ;

exprlist:
    expr                                 { $$ = zarn::actAppend(parser, 0, $1); }
  | exprlist SCOMMA expr                 { $$ = zarn::actAppend(parser, $1, $3); }
  ;

end_spec:
    %empty                               { zarn::actEndSpec(parser); }
  ;

intonlyon:
    %empty                               { zarn::actIntegerOnly(parser, true); }
  ;

intonlyoff:
    %empty                               { zarn::actIntegerOnly(parser, false); }
  ;

io:
    io1                                  { zarn::actIoStatement(parser, $1); }
  ;

io1:
    iofmove ioctl                        { $$ = 25; }
  | iofmove unpar_fexpr                  { $$ = zarn::actIoUnit(parser, 25, $2); }
  | iofmove SSTAR                        { $$ = zarn::actIoNoControl(parser, 25); }
  | iofmove SPOWER                       { $$ = zarn::actIoNoControl(parser, 25); }
  | iofctl ioctl                         { $$ = 25; }
  | read ioctl                           { $$ = 26; }
  | read infmt                           { $$ = 26; }
  | read ioctl inlist                    { $$ = zarn::actIoItems(parser, 26, $3); }
  | read infmt SCOMMA inlist             { $$ = zarn::actIoItems(parser, 26, $4); }
  | read ioctl SCOMMA inlist             { $$ = zarn::actIoItems(parser, 26, $4); }
  | write ioctl                          { $$ = 27; }
  | write ioctl outlist                  { $$ = zarn::actIoItems(parser, 27, $3); }
  | print                                { $$ = 27; }
  | print SCOMMA outlist                 { $$ = zarn::actIoItems(parser, 27, $3); }
  ;

iofmove:
    fmkwd end_spec in_ioctl
  ;

fmkwd:
    SBACKSPACE                           { zarn::actIoSubKind(parser, 5); }
  | SREWIND                              { zarn::actIoSubKind(parser, 4); }
  | SENDFILE                             { zarn::actIoSubKind(parser, 6); }
  ;

iofctl:
    ctlkwd end_spec in_ioctl
  ;

ctlkwd:
    SINQUIRE                             { zarn::actIoSubKind(parser, 1); }
  | SOPEN                                { zarn::actIoSubKind(parser, 2); }
  | SCLOSE                               { zarn::actIoSubKind(parser, 3); }
  ;

infmt:
    unpar_fexpr                          { $$ = zarn::actIoUnit(parser, 0, $1); }
  | SSTAR                                { $$ = zarn::actIoNoControl(parser, 0); }
  ;

ioctl:
    SLPAR fexpr SRPAR                    { $$ = zarn::actIoUnit(parser, 0, $2); }
  | SLPAR ctllist SRPAR                  { $$ = zarn::actIoNoControl(parser, 0); }
  ;

ctllist:
    ioclause
  | ctllist SCOMMA ioclause
  ;

ioclause:
    fexpr                                { zarn::actIoUsedControl(parser, $1); }
  | SSTAR
  | SPOWER
  | nameeq expr                          { zarn::actIoKeywordValue(parser, $1, $2); }
  | nameeq SSTAR                         { zarn::actIoKeywordStar(parser); }
  | nameeq SPOWER                        { zarn::actIoKeywordStar(parser); }
  ;

nameeq:
    SNAMEEQ                              { $$ = zarn::actIoKeyword(parser); }
  ;

read:
    SREAD end_spec in_ioctl              { zarn::actIoSubKind(parser, 7); }
  ;

write:
    SWRITE end_spec in_ioctl             { zarn::actIoSubKind(parser, 8); }
  ;

print:
    SPRINT end_spec fexpr in_ioctl       { zarn::actPrintFormat(parser, $3); }
  | SPRINT end_spec SSTAR in_ioctl       { zarn::actPrintFormat(parser, 0); }
  ;

inlist:
    inelt                                { $$ = zarn::actAppend(parser, 0, $1); }
  | inlist SCOMMA inelt                  { $$ = zarn::actAppend(parser, $1, $3); }
  ;

inelt:
    lhs
  | SLPAR inlist SCOMMA dospec SRPAR     { $$ = zarn::actImpliedDo(parser, $2, $4); }
  ;

outlist:
    uexpr                                { $$ = zarn::actAppend(parser, 0, $1); }
  | other                                { $$ = zarn::actAppend(parser, 0, $1); }
  | out2
  ;

out2:
    uexpr SCOMMA uexpr                   { $$ = zarn::actPair(parser, $1, $3); }
  | uexpr SCOMMA other                   { $$ = zarn::actPair(parser, $1, $3); }
  | other SCOMMA uexpr                   { $$ = zarn::actPair(parser, $1, $3); }
  | other SCOMMA other                   { $$ = zarn::actPair(parser, $1, $3); }
  | out2 SCOMMA uexpr                    { $$ = zarn::actAppend(parser, $1, $3); }
  | out2 SCOMMA other                    { $$ = zarn::actAppend(parser, $1, $3); }
  ;

other:
    complex_const
  | SLPAR expr SRPAR                     { $$ = $2; }
  | SLPAR uexpr SCOMMA dospec SRPAR      { $$ = zarn::actImpliedDoItem(parser, $2, $4); }
  | SLPAR other SCOMMA dospec SRPAR      { $$ = zarn::actImpliedDoItem(parser, $2, $4); }
  | SLPAR out2 SCOMMA dospec SRPAR       { $$ = zarn::actImpliedDo(parser, $2, $4); }
  ;

in_ioctl:
    %empty                               { zarn::actSetIoControl(parser); }
  ;

%%

/* A syntax error names the tokens that would have been accepted when there
   are only a few of them. */
static int yyreport_syntax_error(const yypcontext_t* context, zarn::Parser& parser) {
  constexpr int shown = 4;
  yysymbol_kind_t expected[shown];
  int count = yypcontext_expected_tokens(context, expected, shown);
  std::string text = "parse error";
  for (int i = 0; i < count; ++i) {
    text += i == 0 ? ", expecting `" : " or `";
    text += yysymbol_name(expected[i]);
    text += "'";
  }
  zarn::reportParseError(parser, text.c_str());
  return 0;
}

// The skeleton renames yyparse to its prefixed name; ours is the plain one.
#undef yyparse

namespace zarn {

int yyparse(Parser& parser) { return ::zarn_yyparse(parser); }

}  // namespace zarn
