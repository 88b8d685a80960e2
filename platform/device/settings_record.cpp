/*
 * Writes and reads NRBF binary serialization streams whose content of interest is one class record
 * with named members. Writing emits a fixed sequence: header, library, one typed class record of
 * floats, end mark. Reading walks the records in order with a single cursor, recursing into nested
 * objects, and keeps the values of the root object and of the first class record only. The first
 * error stops the walk and is the one reported. When a pass fails and the stream had untyped
 * members whose types the caller can supply, a second pass reads those members as bare values.
 */
#include "platform/device/settings_record.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "platform/base/log.h"

namespace pr::nrbf {
namespace {

// These are the byte values that open each record in the stream, so they must not be renumbered.
enum RecordType : uint8_t {
  kSerializedStreamHeader = 0,
  kClassWithId = 1,
  kSystemClassWithMembers = 2,
  kClassWithMembers = 3,
  kSystemClassWithMembersAndTypes = 4,
  kClassWithMembersAndTypes = 5,
  kBinaryObjectString = 6,
  kBinaryArray = 7,
  kMemberPrimitiveTyped = 8,
  kMemberReference = 9,
  kObjectNull = 10,
  kMessageEnd = 11,
  kBinaryLibrary = 12,
  kObjectNullMultiple256 = 13,
  kObjectNullMultiple = 14,
  kArraySinglePrimitive = 15,
  kArraySingleObject = 16,
  kArraySingleString = 17,
  kMethodCall = 21,
  kMethodReturn = 22,
};

// A typed class record holds one of these bytes per member. The byte also decides what extra type
// data follows: a primitive type for kPrimitive and kPrimitiveArray, a class name for
// kSystemClass, a class name and library id for kClass, and nothing for the rest.
enum BinaryType : uint8_t {
  kPrimitive = 0,
  kString = 1,
  kObject = 2,
  kSystemClass = 3,
  kClass = 4,
  kObjectArray = 5,
  kStringArray = 6,
  kPrimitiveArray = 7,
};

// Each nesting level costs at least a few bytes of input but a stack frame of ours.
constexpr int kMaxDepth = 64;
constexpr const char* kEndOfStream = "End of stream before parsing was completed.";

std::string Hex(uint8_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

// --- writing ---

void PutI32(std::vector<uint8_t>& out, int32_t v) {
  // Shifting an unsigned copy gives little-endian bytes on any host: 1 becomes 01 00 00 00 and -1
  // becomes FF FF FF FF.
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

void PutString(std::vector<uint8_t>& out, const std::string& s) {
  assert(s.size() <= static_cast<size_t>(INT32_MAX));
  auto n = static_cast<uint32_t>(s.size());
  // Each byte carries seven bits, with the top bit set while more follow; the cast drops the
  // higher bits. A length of 300 is written as AC 02: the low seven bits are 0x2C, plus 0x80, and
  // the remaining 2 fits in the last byte.
  while (n >= 0x80) {
    out.push_back(static_cast<uint8_t>(n | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<uint8_t>(n));
  out.insert(out.end(), s.begin(), s.end());
}

void PutSingle(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  // Copies the bit pattern instead of converting the number: 1.0f is 0x3F800000 and goes out as 00
  // 00 80 3F.
  std::memcpy(&bits, &f, sizeof bits);
  PutI32(out, static_cast<int32_t>(bits));
}

// --- reading ---

bool IsPrimitive(uint8_t t) { return t >= 1 && t <= 16 && t != 4; }

// The layout of a class: what its record says about the members, without their values. Later
// ClassWithId records reuse it. libraryName stays empty for system classes, which name no library.
struct ClassMeta {
  std::string name;
  std::string libraryName;
  std::vector<std::string> memberNames;
  // Empty when the record carried no member types.
  std::vector<uint8_t> binaryTypes;
  std::vector<uint8_t> primitiveTypes;  // per member, meaningful for kPrimitive
};

struct ParsedObject {
  int32_t id = 0;
  // An index into metas_ and not a pointer, because the vector may move its elements as it grows.
  size_t meta = 0;
  std::vector<Member> members;
};

// One pass over one stream. It refers to the input and the implied types without copying them, so
// both must outlive it. The parsing methods return false on failure, and callers hand that
// straight up. Where a method takes an out pointer for a value, null means the value is still
// parsed and checked for length, but dropped.
class Reader {
 public:
  Reader(std::span<const uint8_t> in, const ImpliedTypes& implied, bool useImplied)
      : in_(in), implied_(implied), useImplied_(useImplied) {}

  ReadResult Run(const std::string& expectedClassName);
  // An untyped member had an implied type: reading it as a bare value is worth a try.
  bool SawImpliedMember() const { return sawImplied_; }

 private:
  bool Fail(std::string message) {
    // Keeps the first message, which is closest to the cause, and returns false so that a caller
    // can fail and return in one statement.
    if (error_.empty()) error_ = std::move(message);
    return false;
  }
  // The cursor moves only after Need has approved the distance, so pos_ never passes the end and
  // this subtraction cannot wrap.
  size_t Remaining() const { return in_.size() - pos_; }
  bool Need(size_t n) { return Remaining() >= n || Fail(kEndOfStream); }

  bool U8(uint8_t& v) {
    if (!Need(1)) return false;
    v = in_[pos_++];
    return true;
  }
  // Reads a little-endian number of at most 8 bytes, the width of v: 2C 01 gives 0x012C, or 300.
  // On failure nothing is consumed.
  bool Unsigned(size_t bytes, uint64_t& v) {
    if (!Need(bytes)) return false;
    v = 0;
    for (size_t i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(in_[pos_ + i]) << (8 * i);
    pos_ += bytes;
    return true;
  }
  bool I32(int32_t& v) {
    uint64_t u;
    if (!Unsigned(4, u)) return false;
    v = static_cast<int32_t>(static_cast<uint32_t>(u));
    return true;
  }
  bool String(std::string* out);
  bool Utf8Char(std::string* out);
  bool Primitive(uint8_t type, Member* out);
  bool Library();
  bool RegisterId(int32_t id);
  bool Class(uint8_t recordType, int depth, int32_t* objectId);
  bool Members(size_t meta, int depth, std::vector<Member>* out);
  bool MemberRecord(int depth, Member* out, int64_t* pendingNulls);
  bool Record(uint8_t type, int depth, Member* out, int64_t* pendingNulls);
  const PrimitiveType* ImpliedType(const std::string& name) const;

  std::span<const uint8_t> in_;
  size_t pos_ = 0;
  const ImpliedTypes& implied_;
  bool useImplied_;
  bool sawImplied_ = false;
  std::string error_;

  int32_t rootId_ = 0;
  // Set when the header's root id turns out to belong to a string, so that Run reports this
  // instead of falling back to the first class record.
  bool rootIsNotClass_ = false;
  bool sawClass_ = false;
  std::optional<ParsedObject> root_;
  std::optional<ParsedObject> first_;
  std::unordered_map<int32_t, std::string> libraries_;
  std::vector<ClassMeta> metas_;
  std::unordered_map<int32_t, size_t> metaById_;
  // Ids of class and string records, which share one number space. Library ids are kept apart in
  // libraries_.
  std::unordered_set<int32_t> ids_;
};

// Length is 7 bits per byte, low group first, at most 5 bytes and at most INT32_MAX.
bool Reader::String(std::string* out) {
  uint32_t length = 0;
  for (int i = 0;; ++i) {
    uint8_t b;
    if (!U8(b)) return false;
    // The fifth byte supplies bits 28 to 30, so 0x07 is the largest that keeps the length within
    // INT32_MAX. The test also rejects a continuation bit here, which ends the loop at five bytes.
    if (i == 4 && b > 0x07) return Fail("Invalid string length.");
    length |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) break;
  }
  // Checked before assigning, so a huge length in a short stream fails without allocating
  // anything.
  if (!Need(length)) return false;
  if (out) out->assign(reinterpret_cast<const char*>(in_.data() + pos_), length);
  pos_ += length;
  return true;
}

bool Reader::Utf8Char(std::string* out) {
  if (!Need(1)) return false;
  const uint8_t lead = in_[pos_];
  // The top bits of the lead byte give the length: 0xE2 matches 1110xxxx and means three bytes. A
  // continuation byte such as 0x80 matches none of the patterns and yields 0.
  const size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                                   : (lead & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0) return Fail("Invalid Char value.");
  if (!Need(n)) return false;
  if (out) out->assign(reinterpret_cast<const char*>(in_.data() + pos_), n);
  pos_ += n;
  return true;
}

// Reads a bare value with no record byte in front. Unsigned types and DateTime are stored as
// uint64_t, signed ones and TimeSpan as int64_t, Single and Double as double, Char and Decimal as
// text. Member::Number relies on this grouping.
bool Reader::Primitive(uint8_t type, Member* out) {
  Member scratch;
  Member& m = out ? *out : scratch;
  m.kind = Member::Kind::Primitive;
  m.type = static_cast<PrimitiveType>(type);
  uint64_t u = 0;
  // Extends the sign by moving the value to the top of 64 bits and shifting it back
  // arithmetically. The SByte 0xFE becomes 0xFE followed by zeros, and then -2.
  auto sign = [&](int bits) { return static_cast<int64_t>(u << (64 - bits)) >> (64 - bits); };
  switch (static_cast<PrimitiveType>(type)) {
    case PrimitiveType::Boolean:
      if (!Unsigned(1, u)) return false;
      m.value = u != 0;
      return true;
    case PrimitiveType::Byte:
    case PrimitiveType::UInt16:
    case PrimitiveType::UInt32:
    case PrimitiveType::UInt64:
    case PrimitiveType::DateTime: {
      const auto t = static_cast<PrimitiveType>(type);
      const size_t bytes = t == PrimitiveType::Byte ? 1 : t == PrimitiveType::UInt16 ? 2
                           : t == PrimitiveType::UInt32 ? 4 : 8;
      if (!Unsigned(bytes, u)) return false;
      m.value = u;
      return true;
    }
    case PrimitiveType::SByte:
    case PrimitiveType::Int16:
    case PrimitiveType::Int32:
    case PrimitiveType::Int64:
    case PrimitiveType::TimeSpan: {
      const auto t = static_cast<PrimitiveType>(type);
      const int bytes = t == PrimitiveType::SByte ? 1 : t == PrimitiveType::Int16 ? 2
                        : t == PrimitiveType::Int32 ? 4 : 8;
      if (!Unsigned(bytes, u)) return false;
      m.value = sign(8 * bytes);
      return true;
    }
    case PrimitiveType::Single: {
      if (!Unsigned(4, u)) return false;
      const auto bits = static_cast<uint32_t>(u);
      float f;
      std::memcpy(&f, &bits, sizeof f);
      m.value = static_cast<double>(f);
      return true;
    }
    case PrimitiveType::Double: {
      if (!Unsigned(8, u)) return false;
      double d;
      std::memcpy(&d, &u, sizeof d);
      m.value = d;
      return true;
    }
    case PrimitiveType::Char:
    case PrimitiveType::Decimal: {
      std::string text;
      const bool ok = type == static_cast<uint8_t>(PrimitiveType::Char) ? Utf8Char(out ? &text : nullptr)
                                                                       : String(out ? &text : nullptr);
      if (!ok) return false;
      m.value = std::move(text);
      return true;
    }
    // A type byte from the stream has passed IsPrimitive before it gets here, but an implied type
    // comes straight from the caller.
    default:
      return Fail("Invalid primitive type " + std::to_string(type) + ".");
  }
}

bool Reader::Library() {
  int32_t id;
  std::string name;
  if (!I32(id) || !String(&name)) return false;
  // A repeated library id replaces the earlier name. Classes already read are unaffected, since
  // their layout holds its own copy.
  libraries_[id] = std::move(name);
  return true;
}

bool Reader::RegisterId(int32_t id) {
  if (!ids_.insert(id).second) return Fail("Duplicate object id " + std::to_string(id) + ".");
  return true;
}

const PrimitiveType* Reader::ImpliedType(const std::string& name) const {
  // The first entry with the name wins. The returned pointer leads into the caller's list.
  for (const auto& [n, t] : implied_)
    if (n == name) return &t;
  return nullptr;
}

// Reads one class record after its type byte, with its member values.
bool Reader::Class(uint8_t recordType, int depth, int32_t* objectId) {
  int32_t id;
  size_t metaIndex;
  if (recordType == kClassWithId) {
    int32_t metadataId;
    if (!I32(id) || !I32(metadataId)) return false;
    // Only records that spell out their members enter metaById_, so the metadata id must be that
    // of an earlier full class record and not of another ClassWithId.
    const auto it = metaById_.find(metadataId);
    if (it == metaById_.end())
      return Fail("ClassWithId refers to unknown metadata id " + std::to_string(metadataId) + ".");
    metaIndex = it->second;
  } else {
    ClassMeta meta;
    int32_t count;
    if (!I32(id) || !String(&meta.name) || !I32(count)) return false;
    if (count < 0) return Fail("Invalid member count " + std::to_string(count) + ".");
    // Every member name takes at least its length byte.
    if (!Need(static_cast<size_t>(count))) return false;
    // The check above bounds count by the bytes left, so a false count cannot cause a huge
    // allocation.
    meta.memberNames.resize(static_cast<size_t>(count));
    for (auto& name : meta.memberNames)
      if (!String(&name)) return false;
    const bool typed = recordType == kClassWithMembersAndTypes || recordType == kSystemClassWithMembersAndTypes;
    if (typed) {
      if (!Need(static_cast<size_t>(count))) return false;
      // The type bytes of all members come first, then the extra type data in member order. For a
      // primitive, a string and a primitive, the bytes 0, 1, 0 are followed by two primitive types
      // p and q, which gives primitiveTypes {p, 0, q}.
      meta.binaryTypes.assign(in_.begin() + pos_, in_.begin() + pos_ + count);
      pos_ += static_cast<size_t>(count);
      meta.primitiveTypes.assign(static_cast<size_t>(count), 0);
      for (size_t i = 0; i < meta.binaryTypes.size(); ++i) {
        switch (meta.binaryTypes[i]) {
          case kPrimitive:
          case kPrimitiveArray: {
            uint8_t p;
            if (!U8(p)) return false;
            if (!IsPrimitive(p)) return Fail("Invalid primitive type " + std::to_string(p) + ".");
            meta.primitiveTypes[i] = p;
            break;
          }
          case kSystemClass:
            // The class name is read only to move the cursor past it; the layout does not keep it.
            if (!String(nullptr)) return false;
            break;
          case kClass: {
            int32_t libraryId;
            if (!String(nullptr) || !I32(libraryId)) return false;
            break;
          }
          case kString:
          case kObject:
          case kObjectArray:
          case kStringArray:
            break;
          default:
            return Fail("Invalid member type " + std::to_string(meta.binaryTypes[i]) + ".");
        }
      }
    }
    // The library id follows the type data and must name a library already read. System class
    // records have no such field, and reading one would shift everything after it.
    if (recordType == kClassWithMembers || recordType == kClassWithMembersAndTypes) {
      int32_t libraryId;
      if (!I32(libraryId)) return false;
      const auto lib = libraries_.find(libraryId);
      if (lib == libraries_.end()) return Fail("Unknown library id " + std::to_string(libraryId) + ".");
      meta.libraryName = lib->second;
    }
    metaIndex = metas_.size();
    metas_.push_back(std::move(meta));
    // Entered before the members are read, so that a nested ClassWithId can refer to the class it
    // sits in.
    metaById_[id] = metaIndex;
  }
  if (!RegisterId(id)) return false;
  if (objectId) *objectId = id;

  // Only the root and the first class record are kept, so memory stays linear in the input.
  std::optional<ParsedObject>* keep = nullptr;
  // The object with the header's root id goes to root_. Otherwise the first class record goes to
  // first_, as a fallback for Run. sawClass_ is set before the members are read, so an object
  // nested in the first one cannot take its place.
  if (id == rootId_) keep = &root_;
  else if (!sawClass_) keep = &first_;
  sawClass_ = true;
  std::vector<Member> members;
  if (!Members(metaIndex, depth, keep ? &members : nullptr)) return false;
  // Stored only after all members were read, so a kept object is always complete.
  if (keep) *keep = ParsedObject{id, metaIndex, std::move(members)};
  return true;
}

bool Reader::Members(size_t metaIndex, int depth, std::vector<Member>* out) {
  const size_t count = metas_[metaIndex].memberNames.size();
  // Nulls still owed by a null-run record. With members a to e, a run of 3 read at b makes b null
  // and leaves 2 here; the next turn fills c and d without touching the input, and e is read
  // normally.
  int64_t pendingNulls = 0;
  for (size_t i = 0; i < count;) {
    if (pendingNulls > 0) {
      // Limited to the members left, which keeps the name index in range. If a run of 5 starts at
      // the first of three members, 4 are owed, 2 are used, and the 2 left over fail the check
      // after the loop.
      const size_t run = static_cast<size_t>(std::min<int64_t>(pendingNulls, static_cast<int64_t>(count - i)));
      for (size_t k = 0; out && k < run; ++k) {
        Member m;
        m.name = metas_[metaIndex].memberNames[i + k];
        out->push_back(std::move(m));
      }
      i += run;
      pendingNulls -= static_cast<int64_t>(run);
      continue;
    }
    Member m;
    Member* target = out ? &m : nullptr;
    // Nested records append to metas_, so the metadata is looked up afresh each time.
    const ClassMeta& meta = metas_[metaIndex];
    bool ok;
    // A member typed as primitive is a bare value. Any other typed member is a full record that
    // starts with its own type byte. Implied types are consulted only if the layout has no member
    // types at all.
    if (!meta.binaryTypes.empty() && meta.binaryTypes[i] == kPrimitive) {
      ok = Primitive(meta.primitiveTypes[i], target);
    } else if (const PrimitiveType* implied = meta.binaryTypes.empty() ? ImpliedType(meta.memberNames[i]) : nullptr) {
      // Noted in either mode, because the pass that reads records is the one whose outcome decides
      // on a retry.
      sawImplied_ = true;
      ok = useImplied_ ? Primitive(static_cast<uint8_t>(*implied), target) : MemberRecord(depth, target, &pendingNulls);
    } else {
      ok = MemberRecord(depth, target, &pendingNulls);
    }
    if (!ok) return false;
    if (out) {
      m.name = metas_[metaIndex].memberNames[i];
      out->push_back(std::move(m));
    }
    ++i;
  }
  if (pendingNulls > 0) return Fail("Null run is longer than the member list.");
  return true;
}

// A member value written as a record; libraries may precede it.
bool Reader::MemberRecord(int depth, Member* out, int64_t* pendingNulls) {
  for (;;) {
    uint8_t type;
    if (!U8(type)) return false;
    if (type == kBinaryLibrary) {
      if (!Library()) return false;
      continue;
    }
    // The nesting depth grows only here; Class and Members pass it on unchanged.
    return Record(type, depth + 1, out, pendingNulls);
  }
}

// One value record after its type byte (not a library and not the message end).
bool Reader::Record(uint8_t type, int depth, Member* out, int64_t* pendingNulls) {
  Member scratch;
  Member& m = out ? *out : scratch;
  switch (type) {
    case kMemberPrimitiveTyped: {
      uint8_t p;
      if (!U8(p)) return false;
      if (!IsPrimitive(p)) return Fail("Invalid primitive type " + std::to_string(p) + ".");
      return Primitive(p, out);
    }
    case kBinaryObjectString: {
      int32_t id;
      std::string text;
      if (!I32(id) || !RegisterId(id) || !String(out ? &text : nullptr)) return false;
      // The id is checked even if the text is dropped, as it is for strings at the top level.
      if (id == rootId_) rootIsNotClass_ = true;
      m.kind = Member::Kind::String;
      m.value = std::move(text);
      return true;
    }
    case kMemberReference: {
      int32_t id;
      if (!I32(id)) return false;
      m.kind = Member::Kind::Object;
      // Only the id is kept and the target is not looked up, so a reference may point to an object
      // that comes later in the stream. A nested object is reported the same way, by its id.
      m.value = static_cast<int64_t>(id);
      return true;
    }
    case kObjectNull:
      m.kind = Member::Kind::Null;
      return true;
    case kObjectNullMultiple256:
    case kObjectNullMultiple: {
      int32_t n;
      if (type == kObjectNullMultiple256) {
        uint8_t b;
        if (!U8(b)) return false;
        n = b;
      } else if (!I32(n)) {
        return false;
      }
      // A run covers at least the current member; a count of 0 would leave -1 nulls owed.
      if (n < 1) return Fail("Invalid null count " + std::to_string(n) + ".");
      *pendingNulls = n - 1;
      m.kind = Member::Kind::Null;
      return true;
    }
    case kClassWithId:
    case kSystemClassWithMembers:
    case kClassWithMembers:
    case kSystemClassWithMembersAndTypes:
    case kClassWithMembersAndTypes: {
      // Top-level records have depth 0, so objects at depth 64 are still read and those at 65
      // fail. This bounds the recursion through Class, Members and MemberRecord.
      if (depth > kMaxDepth) return Fail("Objects are nested too deeply.");
      int32_t id;
      if (!Class(type, depth, &id)) return false;
      m.kind = Member::Kind::Object;
      m.value = static_cast<int64_t>(id);
      return true;
    }
    case kBinaryArray:
    case kArraySinglePrimitive:
    case kArraySingleObject:
    case kArraySingleString:
    case kMethodCall:
    case kMethodReturn:
      // A member declared as an array is accepted as long as its value is null or a reference; an
      // array record itself ends the pass.
      return Fail("Unsupported record type " + Hex(type) + ".");
    case kSerializedStreamHeader:
    case kMessageEnd:
    case kBinaryLibrary:
      // These are known types in the wrong place: a second header, an end mark where a member
      // value is due, or a library record, which the callers handle before they get here.
      return Fail("Unexpected record type " + Hex(type) + ".");
    default:
      return Fail("Unknown record type " + Hex(type) + ".");
  }
}

ReadResult Reader::Run(const std::string& expectedClassName) {
  ReadResult result;
  // Calls that pass error_ hand on what a reading step has recorded; since Fail keeps the first
  // message, nothing is overwritten.
  auto fail = [&](std::string message) {
    Fail(std::move(message));
    result.error = error_;
    return result;
  };
  if (in_.empty()) return fail("The stream is empty.");
  uint8_t type;
  int32_t headerId, major, minor;
  if (!U8(type)) return fail(error_);
  if (type != kSerializedStreamHeader)
    return fail("Not a binary serialization stream (first record type " + Hex(type) + ").");
  // Sets rootId_ before any record is read, because Class and Record compare against it. The
  // header id is read only to get past it.
  if (!I32(rootId_) || !I32(headerId) || !I32(major) || !I32(minor)) return fail(error_);
  if (major != 1 || minor != 0)
    return fail("Unsupported format version " + std::to_string(major) + "." + std::to_string(minor) + ".");

  // Every pass consumes at least one byte, so the loop ends with the input.
  for (;;) {
    // A stream without an end mark fails here once its bytes run out. Whatever follows the end
    // mark is not read.
    if (!U8(type)) return fail(error_);
    if (type == kMessageEnd) break;
    if (type == kBinaryLibrary) {
      if (!Library()) return fail(error_);
      continue;
    }
    int64_t pendingNulls = 0;
    // Top-level values are not returned from here; Class stores the objects worth keeping. Nulls
    // owed by a top-level run belong to no member and are dropped.
    if (!Record(type, 0, nullptr, &pendingNulls)) return fail(error_);
  }

  // The object with the root id comes first, and a root that is a string is an error. If the id
  // matched neither, the first class record is used: with root id 5 and classes 1 and 2 in the
  // stream, the result is class 1.
  const ParsedObject* root = root_ ? &*root_ : nullptr;
  if (!root && rootIsNotClass_) return fail("The root object is not a class record.");
  if (!root && first_) root = &*first_;
  if (!root) return fail("The stream holds no class record.");
  const ClassMeta& meta = metas_[root->meta];
  // An empty expected name accepts any class.
  if (!expectedClassName.empty() && meta.name != expectedClassName)
    return fail("Class name '" + EscapeForLog(meta.name) + "' is not the expected '" +
                expectedClassName + "'.");

  result.ok = true;
  result.className = meta.name;
  result.libraryName = meta.libraryName;
  result.objectId = root->id;
  result.members = root->members;
  return result;
}

}  // namespace

std::optional<double> Member::Number() const {
  if (kind != Kind::Primitive) return std::nullopt;
  // DateTime and TimeSpan give their raw count. Integers beyond 2^53 may be rounded, as a double
  // has 53 bits of precision. Text values, such as Char and Decimal, give nothing.
  if (const auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
  if (const auto* u = std::get_if<uint64_t>(&value)) return static_cast<double>(*u);
  if (const auto* d = std::get_if<double>(&value)) return *d;
  return std::nullopt;
}

// Returns the first member with the name, or null. The pointer leads into members, so it lasts
// only as long as this result and its list stay unchanged.
const Member* ReadResult::Find(std::string_view name) const {
  for (const auto& m : members)
    if (m.name == name) return &m;
  return nullptr;
}

std::vector<uint8_t> WriteClassRecord(const std::string& className, const std::string& libraryName,
                                      const std::vector<std::pair<std::string, float>>& singleMembers) {
  // The same id goes into the header and the class record, which is how the reader recognises the
  // object as the root.
  constexpr int32_t kObjectId = 1;
  constexpr int32_t kLibraryId = 2;
  std::vector<uint8_t> out;
  out.push_back(kSerializedStreamHeader);
  PutI32(out, kObjectId);  // root id
  PutI32(out, -1);         // header id
  PutI32(out, 1);          // major version
  PutI32(out, 0);          // minor version

  out.push_back(kBinaryLibrary);
  PutI32(out, kLibraryId);
  PutString(out, libraryName);

  out.push_back(kClassWithMembersAndTypes);
  PutI32(out, kObjectId);
  PutString(out, className);
  PutI32(out, static_cast<int32_t>(singleMembers.size()));
  // The record is laid out in columns: all names, all member types, all primitive types, the
  // library id, then all values. Every loop must follow the same member order, because the reader
  // matches the columns by position.
  for (const auto& [name, value] : singleMembers) PutString(out, name);
  for (size_t i = 0; i < singleMembers.size(); ++i) out.push_back(kPrimitive);
  for (size_t i = 0; i < singleMembers.size(); ++i) out.push_back(static_cast<uint8_t>(PrimitiveType::Single));
  PutI32(out, kLibraryId);
  // The members are declared primitive, so their values follow bare, four bytes each, without a
  // record byte.
  for (const auto& [name, value] : singleMembers) PutSingle(out, value);

  out.push_back(kMessageEnd);
  return out;
}

std::vector<uint8_t> WriteClassRecord(const std::string& className,
                                      const std::vector<std::pair<std::string, float>>& singleMembers) {
  return WriteClassRecord(className, kDefaultLibraryName, singleMembers);
}

ReadResult ReadClassRecord(std::span<const uint8_t> bytes, const std::string& expectedClassName,
                           const ImpliedTypes& impliedTypes) {
  // The first pass expects untyped members to be written as records. Suppose one with an implied
  // Single holds the bare value 0.5f, bytes 00 00 00 3F: the leading 00 is read as a record type
  // and fails as unexpected, and the second pass takes all four bytes as the float.
  Reader records(bytes, impliedTypes, false);
  ReadResult result = records.Run(expectedClassName);
  if (!result.ok && records.SawImpliedMember()) {
    // A new Reader is needed, since the first one holds its cursor, ids and error from the failed
    // pass.
    Reader bare(bytes, impliedTypes, true);
    ReadResult retry = bare.Run(expectedClassName);
    if (retry.ok) return retry;
  }
  // If the retry fails as well, the caller gets the error of the first pass.
  return result;
}

}  // namespace pr::nrbf
