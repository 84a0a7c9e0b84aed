// The vocabulary of our DDE library stand-in: handle types, transaction types, formats,
// conversation status flags and the server callback. Handles are small numbers that only the
// instance that made them can resolve, so a stale or forged handle is refused, never followed.
#pragma once

#include <cstdint>

// String handle: a case-insensitive name interned by an instance; 0 is none.
enum class THsz : uint32_t { None = 0 };
// Data handle: bytes in one clipboard format, owned by the instance until freed.
enum class THData : uint32_t { None = 0 };
// Conversation handle between one client and the server callback.
enum class THConv : uint32_t { None = 0 };
// A client of the instance (the transport maps its peers to these).
enum class TDdeClient : uint32_t { None = 0 };

// Transaction types the callback receives.
enum : unsigned {
    XTYP_CONNECT = 1, // hsz1 topic, hsz2 service, data2 1 when the client is this program
    XTYP_CONNECT_CONFIRM, // hsz1 topic, hsz2 service
    XTYP_WILDCONNECT, // hsz1 topic or none, hsz2 service or none; answer: THszPair list
    XTYP_DISCONNECT,
    XTYP_REQUEST, // hsz1 topic, hsz2 item
    XTYP_POKE, // hsz1 topic, hsz2 item, data
    XTYP_EXECUTE, // hsz1 topic, data: the command string
    XTYP_ADVSTART, // hsz1 topic, hsz2 item
    XTYP_ADVSTOP, // hsz1 topic, hsz2 item
    XTYP_ADVREQ, // hsz1 topic, hsz2 item, data1 the loops still to serve
    XTYP_ADVDATA, // hsz1 topic, hsz2 item, data
};

// Clipboard formats: zero-terminated text is the only one this program uses.
enum : unsigned { CF_TEXT = 1 };

// Code page of string handle texts: the program's Windows-1252.
enum : int { CP_WINANSI = 1004 };

// Conversation status flags.
enum : unsigned {
    ST_CONNECTED = 0x0001,
    ST_ADVISE = 0x0002, // at least one advise loop is running
    ST_ISSELF = 0x0100, // the client is this very program
};

// Answers of the callback for poke, execute and advise data: the transaction was processed, or
// the server is busy and the client may try again later.
enum : uint32_t { DDE_FACK = 0x8000, DDE_FBUSY = 0x4000 };

// Why the last transaction of a client was not processed.
enum : unsigned {
    DMLERR_NO_ERROR = 0,
    DMLERR_BUSY = 0x4001,
    DMLERR_NOTPROCESSED = 0x4009,
    DMLERR_NO_CONV_ESTABLISHED = 0x400a, // not a conversation of this client, or it has ended
};

// One entry of the wild-connect answer; the list ends with a pair of two empty handles.
struct THszPair {
    THsz Service;
    THsz Topic;
};

// The server's side of an instance: it hears every transaction with its type, format,
// conversation, two string handles, data and two data words. Answers are a data handle, or
// 1 / DDE_FACK / 0 where the type asks a yes or no.
class TDdeCallback {
public:
    virtual THData Transaction(unsigned type, unsigned format, THConv conv, THsz hsz1, THsz hsz2,
        THData data, uintptr_t data1, uintptr_t data2)
        = 0;

protected:
    ~TDdeCallback() = default;
};

inline constexpr THData DdeTrue = THData { 1 };
inline constexpr THData DdeAck = THData { DDE_FACK };
inline constexpr THData DdeBusy = THData { DDE_FBUSY };
