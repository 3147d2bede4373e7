#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <span>

namespace platform {

// Result numbers of the registry operations. They keep the numbers the programs were first written
// against, because callers test them (0 success, 2 not found, 234 more data, ...).
enum RegistryCode : std::int32_t {
    RegSuccess = 0,
    RegNotFound = 2,          // no such key, or no such value
    RegAccessDenied = 5,      // the key was opened without the right this operation needs
    RegInvalidHandle = 6,     // unknown or already closed key handle, or an unknown root
    RegBadPathname = 161,     // a key path that starts with a separator or has an empty part
    RegMoreData = 234,        // the buffer is too small; the needed size is reported
    RegIoFailed = 1016,       // the store could not be opened, read or written
};

// Value kinds by their stored numbers. A value keeps whatever number it was written with; these are
// the ones the programs use.
enum RegistryType : std::uint32_t {
    RegNone = 0,
    RegSz = 1,                // text and one terminating NUL
    RegExpandSz = 2,          // as RegSz, with %NAME% references to expand on reading
    RegBinary = 3,
    RegDword = 4,             // 32-bit, little-endian
    RegDwordBigEndian = 5,    // 32-bit, big-endian
    RegMultiSz = 7,           // NUL-separated texts ending in two NULs
};

// The predefined root keys, numbered as the original handles. Each root is its own tree here: no
// root is a view of another.
enum class RegistryRoot : std::uint32_t {
    ClassesRoot = 0x80000000,
    CurrentUser = 0x80000001,
    LocalMachine = 0x80000002,
    Users = 0x80000003,
    CurrentConfig = 0x80000005,
};

// Access asked for when opening a key, as the original masks. Reading a value needs
// KeyQueryValue; writing or deleting one needs KeySetValue.
enum RegistryAccess : std::uint32_t {
    KeyQueryValue = 0x0001,
    KeySetValue = 0x0002,
    KeyRead = 0x20019,
    KeyAllAccess = 0xF003F,
};

// An open key. Opaque; 0 is never a valid handle, and a closed handle is never given out again.
using RegistryKey = std::uint64_t;

// What a value query reports besides its code.
struct RegistryQuery {
    RegistryCode code = RegSuccess;
    std::uint32_t type = RegNone;
    std::uint32_t size = 0;   // bytes copied; with RegMoreData, the bytes needed
};

// The registry: values of a kind and exact bytes, under key paths ("Software\Maker\Program", parts
// separated by backslashes) below a root. Key paths and value names compare without regard to ASCII
// case; the first spelling written is kept. Value names may hold any character; the empty name is
// the key's default value.
class RegistryStore {
public:
    virtual ~RegistryStore() = default;

    // Opens `path` with all access, creating it and every missing key above it. An empty path is
    // the root itself. One trailing backslash is allowed and ignored.
    virtual RegistryCode createKey(RegistryRoot root, const QString &path, RegistryKey &key) = 0;

    // Opens an existing key; RegNotFound when it does not exist. `access` is a RegistryAccess mask.
    virtual RegistryCode openKey(RegistryRoot root, const QString &path, std::uint32_t access,
                                 RegistryKey &key) = 0;

    // Stores `data` exactly as given, with `type`, replacing any value of that name.
    virtual RegistryCode setValue(RegistryKey key, const QString &name, std::uint32_t type,
                                  QByteArrayView data) = 0;

    // Copies the value's bytes into `buffer` and reports its type and size. When the buffer is too
    // small: RegMoreData with the size needed, the buffer left untouched. A buffer without storage
    // (a default span) asks for the type and size alone and succeeds.
    virtual RegistryQuery queryValue(RegistryKey key, const QString &name, std::span<char> buffer) = 0;

    virtual RegistryCode deleteValue(RegistryKey key, const QString &name) = 0;

    // RegInvalidHandle for a handle that is unknown or already closed; nothing else happens.
    virtual RegistryCode closeKey(RegistryKey key) = 0;

    // Replaces each %NAME% in `source` by the environment variable's value; unknown names stay as
    // written. Writes the result and a terminating NUL into `output` when it fits and returns the
    // size needed in bytes, the NUL included; when that exceeds output.size(), writes nothing.
    virtual std::uint32_t expandEnvironmentStrings(QByteArrayView source,
                                                   std::span<char> output) const = 0;
};

} // namespace platform
