// Records of the remote-execution protocol and their XDR routines.
//
// Wire layout of RNExec (XDR, every field a multiple of 4 bytes):
//   envstr, account, workdir, instdir   string, at most 512 bytes each
//   code, pid                           32-bit signed
//   ioserver                            short family, unsigned short port,
//                                       32-bit address, 8 x char padding
//                                       (44 bytes)
//   nice                                int
//   errstream                           short
//   args                                count (at most 100), then strings
//                                       of at most 512 bytes
#include "zivid/rnexec/protocol.h"

#include <cstdarg>
#include <cstring>
#include <sstream>

namespace zarn::rnexec {

std::int32_t mixCommandCode(int code, std::uint32_t uid, int pid) {
    // Unsigned arithmetic wraps instead of overflowing; the daemon undoes it
    // the same way.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(code) + uid - static_cast<std::uint32_t>(pid));
}

std::int32_t mixProcessId(int pid, std::uint32_t uid) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(pid) + uid);
}

int unmixProcessId(std::int32_t field, std::uint32_t uid) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(field) - uid);
}

int unmixCommandCode(std::int32_t field, int pid, std::uint32_t uid) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(field) + static_cast<std::uint32_t>(pid) - uid);
}

std::optional<std::string_view> programForCode(int code) {
    for (const CommandProgram& entry : kCommandPrograms)
        if (static_cast<int>(entry.code) == code) return entry.program;
    return std::nullopt;
}

std::array<std::uint8_t, 4> encodeStatusWord(std::int32_t status) {
    auto u = static_cast<std::uint32_t>(status);
    return {static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 8),
            static_cast<std::uint8_t>(u)};
}

std::int32_t decodeStatusWord(const std::array<std::uint8_t, 4>& b) {
    std::uint32_t u = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
    return static_cast<std::int32_t>(u);
}

namespace {

// A counted text of at most `limit` bytes, the wire form of an XDR string.
// A NUL inside the text is refused both ways: the far side could only hand
// it to the system cut short.
bool_t xdrText(XDR* xdrs, std::string* text, std::size_t limit) {
    switch (xdrs->x_op) {
    case XDR_ENCODE: {
        if (text->size() > limit || text->find('\0') != std::string::npos) return FALSE;
        u_int size = static_cast<u_int>(text->size());
        if (!xdr_u_int(xdrs, &size)) return FALSE;
        return size == 0 || xdr_opaque(xdrs, text->data(), size);
    }
    case XDR_DECODE: {
        u_int size = 0;
        if (!xdr_u_int(xdrs, &size) || size > limit) return FALSE;
        text->assign(size, '\0');
        if (size != 0 && !xdr_opaque(xdrs, text->data(), size)) return FALSE;
        return text->find('\0') == std::string::npos;
    }
    case XDR_FREE: return TRUE;
    }
    return FALSE;
}

bool_t xdrInt16(XDR* xdrs, std::int16_t* value) {
    short v = *value;
    if (!xdr_short(xdrs, &v)) return FALSE;
    *value = v;
    return TRUE;
}

}  // namespace

bool_t xdr_sockaddr_in(XDR* xdrs, RSockAddr* addr) {
    u_short port = addr->port;
    if (!xdrInt16(xdrs, &addr->family) || !xdr_u_short(xdrs, &port)) return FALSE;
    addr->port = port;
    std::uint32_t address = addr->address;
    if (!xdr_uint32_t(xdrs, &address)) return FALSE;
    addr->address = address;
    for (auto& byte : addr->zero) {
        u_char c = byte;
        if (!xdr_u_char(xdrs, &c)) return FALSE;
        byte = c;
    }
    return TRUE;
}

bool_t xdr_RSockAddr(XDR* xdrs, RSockAddr* addr) { return xdr_sockaddr_in(xdrs, addr); }

bool_t xdr_nametype(XDR* xdrs, std::string* text) { return xdrText(xdrs, text, kMaxNameLength); }

bool_t xdr_onearg(XDR* xdrs, std::string* text) { return xdrText(xdrs, text, kMaxArgLength); }

bool_t xdr_varargstype(XDR* xdrs, std::vector<std::string>* args) {
    u_int count = static_cast<u_int>(args->size());
    if (xdrs->x_op == XDR_ENCODE && args->size() > kMaxArgs) return FALSE;
    if (!xdr_u_int(xdrs, &count) || count > kMaxArgs) return FALSE;
    if (xdrs->x_op == XDR_DECODE) args->assign(count, std::string());
    for (auto& arg : *args)
        if (!xdr_onearg(xdrs, &arg)) return FALSE;
    return TRUE;
}

bool_t xdr_RNExec(XDR* xdrs, RNExec* r) {
    return xdr_nametype(xdrs, &r->envstr) && xdr_nametype(xdrs, &r->account) && xdr_nametype(xdrs, &r->workdir) &&
           xdr_nametype(xdrs, &r->instdir) && xdr_int32_t(xdrs, &r->code) && xdr_int32_t(xdrs, &r->pid) &&
           xdr_RSockAddr(xdrs, &r->ioserver) && xdr_int32_t(xdrs, &r->nice) && xdrInt16(xdrs, &r->errstream) &&
           xdr_varargstype(xdrs, &r->args);
}

bool_t xdr_RSendSignal(XDR* xdrs, RSendSignal* r) {
    return xdr_int32_t(xdrs, &r->pid) && xdr_int32_t(xdrs, &r->signal);
}

bool_t xdr_rnexec_res(XDR* xdrs, rnexec_res* r) { return xdr_int32_t(xdrs, &r->errnum) && xdr_int32_t(xdrs, &r->pid); }

bool_t xdr_int_value(XDR* xdrs, std::int32_t* value) { return xdr_int32_t(xdrs, value); }

namespace {

// The RPC library calls a filter through a variadic pointer type with the
// stream and one pointer; these are defined with exactly that type, so the
// call is well defined, and hand the pointer on to the typed routine.
template <typename Record, bool_t (*Routine)(XDR*, Record*)>
bool_t thunk(XDR* xdrs, ...) {
    va_list ap;
    va_start(ap, xdrs);
    void* record = va_arg(ap, void*);
    va_end(ap);
    return Routine(xdrs, static_cast<Record*>(record));
}

bool_t voidThunk(XDR*, ...) { return TRUE; }

const timeval kCallTimeout{25, 0};

}  // namespace

xdrproc_t procRNExec() { return &thunk<RNExec, xdr_RNExec>; }
xdrproc_t procRSendSignal() { return &thunk<RSendSignal, xdr_RSendSignal>; }
xdrproc_t procRnexecRes() { return &thunk<rnexec_res, xdr_rnexec_res>; }
xdrproc_t procInt() { return &thunk<std::int32_t, xdr_int_value>; }
xdrproc_t procVoid() { return &voidThunk; }

std::optional<rnexec_res> rnexec_1(const RNExec& request, CLIENT* client) {
    RNExec copy = request;  // the filter takes a non-const record
    rnexec_res result;
    if (clnt_call(client, static_cast<rpcproc_t>(Procedure::RNEXEC), procRNExec(), reinterpret_cast<char*>(&copy),
                  procRnexecRes(), reinterpret_cast<char*>(&result), kCallTimeout) != RPC_SUCCESS)
        return std::nullopt;
    return result;
}

std::optional<std::int32_t> rsendsignal_1(const RSendSignal& record, CLIENT* client) {
    RSendSignal copy = record;
    std::int32_t result = 0;
    if (clnt_call(client, static_cast<rpcproc_t>(Procedure::RSENDSIGNAL), procRSendSignal(),
                  reinterpret_cast<char*>(&copy), procInt(), reinterpret_cast<char*>(&result),
                  kCallTimeout) != RPC_SUCCESS)
        return std::nullopt;
    return result;
}

std::optional<std::int32_t> rgetexitcode_1(std::int32_t pid, CLIENT* client) {
    std::int32_t result = 0;
    if (clnt_call(client, static_cast<rpcproc_t>(Procedure::RGETEXITCODE), procInt(), reinterpret_cast<char*>(&pid),
                  procInt(), reinterpret_cast<char*>(&result), kCallTimeout) != RPC_SUCCESS)
        return std::nullopt;
    return result;
}

bool null_1(CLIENT* client) {
    return clnt_call(client, static_cast<rpcproc_t>(Procedure::Null), procVoid(), nullptr, procVoid(), nullptr,
                     kCallTimeout) == RPC_SUCCESS;
}

std::optional<std::vector<std::uint8_t>> encodeRNExec(const RNExec& request) {
    // The largest request: four names and 100 arguments of 512 bytes.
    std::vector<std::uint8_t> buffer(4 * (4 + kMaxNameLength) + 64 + 4 + kMaxArgs * (4 + kMaxArgLength));
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char*>(buffer.data()), static_cast<u_int>(buffer.size()), XDR_ENCODE);
    RNExec copy = request;
    bool ok = xdr_RNExec(&xdrs, &copy);
    u_int used = xdr_getpos(&xdrs);
    xdr_destroy(&xdrs);
    if (!ok) return std::nullopt;
    buffer.resize(used);
    return buffer;
}

std::optional<RNExec> decodeRNExec(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> copy = bytes;  // the memory stream wants a mutable buffer
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char*>(copy.data()), static_cast<u_int>(copy.size()), XDR_DECODE);
    RNExec request;
    bool ok = xdr_RNExec(&xdrs, &request) && xdr_getpos(&xdrs) == copy.size();
    xdr_destroy(&xdrs);
    if (!ok) return std::nullopt;
    return request;
}

std::string dumpRNExec(const RNExec& r) {
    std::ostringstream out;
    out << "envstr \"" << r.envstr << "\"\naccount \"" << r.account << "\"\nworkdir \"" << r.workdir
        << "\"\ninstdir \"" << r.instdir << "\"\ncode " << r.code << "\npid " << r.pid << "\nioserver family "
        << r.ioserver.family << " port " << r.ioserver.port << " address " << ((r.ioserver.address >> 24) & 255) << '.'
        << ((r.ioserver.address >> 16) & 255) << '.' << ((r.ioserver.address >> 8) & 255) << '.'
        << (r.ioserver.address & 255) << "\nnice " << r.nice << "\nerrstream " << r.errstream << "\nargs "
        << r.args.size() << '\n';
    for (const auto& a : r.args) out << "  \"" << a << "\"\n";
    return out.str();
}

}  // namespace zarn::rnexec
