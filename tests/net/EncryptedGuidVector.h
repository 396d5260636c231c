// One encrypted identity for fixed inputs, computed once with libcrypto: every build must
// produce exactly these digits (the server decrypts what any of them sends).
#pragma once

#include <cstdint>

inline constexpr const char kVectorIdentity[] = "wnq_13F26C3D0A13504E04F8911D39A0C0305E82C3301";
// The identity's 40 digits after the version digit, as the plain block holds them.
inline constexpr const char kVectorIdentityHex[] = "3f26c3d0a13504e04f8911d39a0c0305e82c3301";
inline constexpr int64_t kVectorTimeMs = 1236435302999LL;
inline constexpr const char kVectorEguid[] =
    "b63f922c4cfe98ba8e4e05626d9fbf225137de5a3b2b7e324e1b82b48fd6cfb5";
