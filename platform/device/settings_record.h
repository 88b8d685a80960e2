#pragma once
// The .NET binary object serialization format (MS-NRBF), as far as the settings file needs it:
// writing one class record of Single members, and reading the root class record of a stream
// into its members by name. Arrays and method-call records are reported as unsupported.
//
// Nothing here logs: a failed read returns a short message and the caller decides whether to
// log it (the settings store logs the message text alone).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace pr::nrbf {

// Wire values of the format's primitive type enumeration (4 is unused by the format).
enum class PrimitiveType : uint8_t {
  Boolean = 1,
  Byte = 2,
  Char = 3,
  Decimal = 5,
  Double = 6,
  Int16 = 7,
  Int32 = 8,
  Int64 = 9,
  SByte = 10,
  Single = 11,
  TimeSpan = 12,
  DateTime = 13,
  UInt16 = 14,
  UInt32 = 15,
  UInt64 = 16,
  Null = 17,
  String = 18,
};

struct Member {
  enum class Kind : uint8_t { Primitive, String, Null, Object };
  // Primitive: Boolean -> bool; SByte, Int16/32/64, TimeSpan ticks -> int64_t; Byte,
  // UInt16/32/64, DateTime (raw ticks with kind bits) -> uint64_t; Single, Double -> double;
  // Char, Decimal (its text form) -> string. String: the text. Object (a nested object or a
  // reference to one): the object id as int64_t. Null: monostate.
  using Value = std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string>;

  std::string name;
  Kind kind = Kind::Null;
  PrimitiveType type = PrimitiveType::Null;  // the wire type when kind is Primitive
  Value value;

  // Integer and floating-point primitives as a double (a Single converts exactly).
  std::optional<double> Number() const;
};

struct ReadResult {
  bool ok = false;
  std::string error;        // short, human-readable, set when !ok
  std::string className;
  std::string libraryName;  // empty for a system class
  int32_t objectId = 0;
  std::vector<Member> members;  // in stream order

  const Member* Find(std::string_view name) const;
};

inline constexpr const char* kDefaultLibraryName = "Playroom";

// Header (root id 1), BinaryLibrary (id 2), ClassWithMembersAndTypes (object id 1, every
// member Primitive Single), the values, MessageEnd: the standard serializer's bytes for a
// class of float fields.
std::vector<uint8_t> WriteClassRecord(const std::string& className, const std::string& libraryName,
                                      const std::vector<std::pair<std::string, float>>& singleMembers);
std::vector<uint8_t> WriteClassRecord(const std::string& className,
                                      const std::vector<std::pair<std::string, float>>& singleMembers);

// Members whose types the receiving class defines. A class record without member types
// (ClassWithMembers, SystemClassWithMembers) may carry such members as bare values; without
// an entry here every untyped member is read as a record (MemberPrimitiveTyped and so on).
using ImpliedTypes = std::vector<std::pair<std::string, PrimitiveType>>;

// Reads a whole stream and returns the members of its root object: the object whose id the
// header names as root or, when no object carries that id, the first class record. The root
// must be a class record named expectedClassName (any name when that is empty). Bare values
// of implied members are only assumed when the stream does not parse as records.
ReadResult ReadClassRecord(std::span<const uint8_t> bytes, const std::string& expectedClassName,
                           const ImpliedTypes& impliedTypes = {});

}  // namespace pr::nrbf
