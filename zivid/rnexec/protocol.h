// The remote-execution protocol between the GUI's client and the daemon
// zarnd: program and procedure numbers, the records exchanged, their XDR
// routines, the table of command codes, the back-connection's status word
// and how an exit code is reported. Both sides link this and nothing else of
// each other, so the wire has one definition.
#pragma once

#include <rpc/rpc.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::rnexec {

inline constexpr std::uint32_t RNEXECPROG = 150002;
inline constexpr std::uint32_t RNEXECVERS = 1;

enum class Procedure : std::uint32_t {
    Null = 0,
    RNEXEC = 1,
    RSENDSIGNAL = 2,
    RGETEXITCODE = 3,
};

// Longest text of a name field and of one argument, and most arguments.
inline constexpr std::size_t kMaxNameLength = 512;
inline constexpr std::size_t kMaxArgLength = 512;
inline constexpr std::size_t kMaxArgs = 100;

// An IPv4 socket address. Port and address are plain numbers here (port
// 8080 is 8080); the XDR routine puts them on the wire most significant
// byte first, so both ends agree whatever their byte order.
struct RSockAddr {
    std::int16_t family = 0;           // AF_INET
    std::uint16_t port = 0;            // 0: none given
    std::uint32_t address = 0;         // 127.0.0.1 is 0x7f000001
    std::array<std::uint8_t, 8> zero{};  // padding, travels as sent
};

// The request of RNEXEC.
struct RNExec {
    std::string envstr;    // one assignment name=value, or empty
    std::string account;   // account the program runs under
    std::string workdir;   // directory to run in; empty = the program's own
    std::string instdir;   // the caller's installation directory
    std::int32_t code = 0;  // command code + uid - pid
    std::int32_t pid = 0;   // caller's pid + uid
    RSockAddr ioserver;     // the caller's listening socket
    std::int32_t nice = 0;
    std::int16_t errstream = 0;  // 1: standard error on a second connection
    std::vector<std::string> args;  // placeholder, arguments, final empty text
};

struct rnexec_res {
    std::int32_t errnum = 0;  // 0 started, -2 refused, else an errno value
    std::int32_t pid = 0;     // the started program's process id
};

struct RSendSignal {
    std::int32_t pid = 0;
    std::int32_t signal = 0;
};

// Where a daemon keeps its lock file and the local socket its callers
// connect to. The run directory is the system's in multi-user mode and the
// user's runtime directory otherwise; the variable moves it (packaging,
// tests). The two daemons' sockets have names of their own, so that one
// directory can hold both and a client never takes one for the other.
inline constexpr std::string_view kSystemRunDirectory = "/run/zarnd";
inline constexpr std::string_view kRunDirectoryVariable = "ZARND_RUNDIR";
inline constexpr std::string_view kLockFileName = "zarnd.lock";
inline constexpr std::string_view kSocketFileName = "zarnd.sock";
inline constexpr std::string_view kUserSocketFileName = "zarnd.user.sock";

// errnum of a refused request.
inline constexpr std::int32_t kRefused = -2;

// What RGETEXITCODE answers: an exit status 0..255 as it is; a program ended
// by signal n as kSignalBase + n, so that "killed by 9" and "exit(9)" differ;
// kNoExitCode when no exit code can be had (never 0, which means success).
inline constexpr int kSignalBase = 1000;
inline constexpr int kNoExitCode = -1;

// The numeric fields mixed with the caller's ids, and their unmixing.
std::int32_t mixCommandCode(int code, std::uint32_t uid, int pid);
std::int32_t mixProcessId(int pid, std::uint32_t uid);
int unmixProcessId(std::int32_t field, std::uint32_t uid);
int unmixCommandCode(std::int32_t field, int pid, std::uint32_t uid);

// The command codes by which a start request names the stage program to
// run. They are not the module numbers of the file layer
// (`program_number` in zivid/nfile.h): there zarn.gen is 5 and zarn.tan is
// 8, here the other way round. Each numbering is fixed by where it lives:
// the module numbers are stored in every database's 0.ext as the creator of
// a container, the command codes travel between the GUI and the daemon, so
// renumbering either would break databases or peers. zarn.san answers to
// two codes; the codes that once named programs outside this system have no
// name here and are refused like any unknown code.
enum class CommandCode : std::int32_t {
    Syntax = 2,       // zarn.san
    Data = 3,         // zarn.dan
    Parallelism = 4,  // zarn.pan
    Scheduler = 5,    // zarn.tan
    SyntaxAgain = 6,  // zarn.san, its second code
    Generator = 8,    // zarn.gen
    Makefile = 13,    // zarn.mak
};

struct CommandProgram {
    CommandCode code;
    std::string_view program;
};

inline constexpr std::array<CommandProgram, 7> kCommandPrograms{{
    {CommandCode::Syntax, "zarn.san"},
    {CommandCode::Data, "zarn.dan"},
    {CommandCode::Parallelism, "zarn.pan"},
    {CommandCode::Scheduler, "zarn.tan"},
    {CommandCode::SyntaxAgain, "zarn.san"},
    {CommandCode::Generator, "zarn.gen"},
    {CommandCode::Makefile, "zarn.mak"},
}};

// The stage program that a command code starts, or nothing for a code this
// system does not serve.
std::optional<std::string_view> programForCode(int code);

// The 4-byte status word of the back-connection, network byte order.
std::array<std::uint8_t, 4> encodeStatusWord(std::int32_t status);
std::int32_t decodeStatusWord(const std::array<std::uint8_t, 4>& bytes);

// XDR routines: the same routine encodes, decodes and frees; 1 on success.
// The records own their memory, so freeing has nothing to do.
bool_t xdr_sockaddr_in(XDR* xdrs, RSockAddr* addr);
bool_t xdr_RSockAddr(XDR* xdrs, RSockAddr* addr);
bool_t xdr_nametype(XDR* xdrs, std::string* text);
bool_t xdr_onearg(XDR* xdrs, std::string* text);
bool_t xdr_varargstype(XDR* xdrs, std::vector<std::string>* args);
bool_t xdr_RNExec(XDR* xdrs, RNExec* request);
bool_t xdr_RSendSignal(XDR* xdrs, RSendSignal* record);
bool_t xdr_rnexec_res(XDR* xdrs, rnexec_res* result);
bool_t xdr_int_value(XDR* xdrs, std::int32_t* value);

// The routines in the form the RPC library calls (XDR stream, then one
// pointer argument).
xdrproc_t procRNExec();
xdrproc_t procRSendSignal();
xdrproc_t procRnexecRes();
xdrproc_t procInt();
xdrproc_t procVoid();

// One call over an existing client handle with a 25-second timeout; the
// result, or nothing when the call failed (clnt_sperror tells why).
std::optional<rnexec_res> rnexec_1(const RNExec& request, CLIENT* client);
std::optional<std::int32_t> rsendsignal_1(const RSendSignal& record, CLIENT* client);
std::optional<std::int32_t> rgetexitcode_1(std::int32_t pid, CLIENT* client);
bool null_1(CLIENT* client);

// Encodes a record into bytes with an XDR memory stream (for tests and
// dumps); nothing when it does not encode.
std::optional<std::vector<std::uint8_t>> encodeRNExec(const RNExec& request);
std::optional<RNExec> decodeRNExec(const std::vector<std::uint8_t>& bytes);
std::string dumpRNExec(const RNExec& request);

}  // namespace zarn::rnexec
