// Names of the small project files that the shared utilities read or write in the result folder.
#pragma once

namespace quarn {

inline constexpr char kIpv6FileName[] = "ipv6";
inline constexpr char kPageAliasesFileName[] = "aliases";
inline constexpr char kTempStoreFileName[] = "tmpBase.db";

} // namespace quarn
