/*
 * Checks a writer and a reader for single class records in the .NET binary serialization format.
 * The writer is compared with bytes laid out by hand and then read back. For the reader, the
 * Stream helper builds other valid layouts, which must give the expected volume, and damaged ones,
 * which must give a message and no members. Both tables go through ReadClassRecord with the same
 * expected class name and receiving types. A last test feeds random and damaged bytes from a fixed
 * seed.
 */
#include "platform/device/settings_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace pr::nrbf {
namespace {

// The plus sign is how .NET spells a nested type: DataFile declared inside DataController.
const std::string kDataFile = "DataController+DataFile";
// What the receiving class declares. The reader needs it when a record carries neither member
// types nor tagged values, because the bytes alone do not say that four of them are a float.
const ImpliedTypes kDataFileTypes = {{"audio_volume", PrimitiveType::Single}};

// Builds streams record by record, in the wire layout of the format description.
struct Stream {
  // The append methods add to this and return the stream itself, so a chain of calls reads in the
  // order of the bytes.
  std::vector<uint8_t> bytes;

  Stream& U8(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  // Low byte first: 23 becomes 17 00 00 00. Going through uint32_t makes the shifts work on the
  // plain bit pattern, so -1 gives four FF bytes.
  Stream& I32(int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  // Copies the bit pattern instead of converting the value: 0.5f is 0x3F000000 and is appended as
  // 00 00 00 3F.
  Stream& F32(float f) {
    int32_t bits;
    std::memcpy(&bits, &f, 4);
    return I32(bits);
  }
  // Sends the low 32 bits first, which with I32 gives eight little-endian bytes.
  Stream& F64(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return I32(static_cast<int32_t>(bits)).I32(static_cast<int32_t>(bits >> 32));
  }
  // Adds no length, for text whose prefix a test spells by hand or for a bare character.
  Stream& Raw(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  // LengthPrefixedString: 7-bit groups, low first.
  Stream& Str(const std::string& s) {
    // Seven bits go into each byte, and the high bit says that more follow. A length of 200
    // becomes C8 01: the low seven bits are 72, plus 0x80, and then 1 remains. The cast drops the
    // bits above the low byte.
    size_t n = s.size();
    while (n >= 0x80) {
      bytes.push_back(static_cast<uint8_t>(n | 0x80));
      n >>= 7;
    }
    bytes.push_back(static_cast<uint8_t>(n));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  // The record type, then the root object's id, the header id -1 and version 1.0: 17 bytes in all.
  Stream& Header(int32_t rootId = 1) { return U8(0x00).I32(rootId).I32(-1).I32(1).I32(0); }
  Stream& Library(int32_t id, const std::string& name) { return U8(0x0C).I32(id).Str(name); }
  // ClassInfo: object id, name, member count, member names.
  Stream& ClassInfo(int32_t id, const std::string& name, const std::vector<std::string>& members) {
    // Stops after the member names. Whether member types, a library id or neither comes next
    // depends on the record type, so the caller appends those.
    I32(id).Str(name).I32(static_cast<int32_t>(members.size()));
    for (const auto& m : members) Str(m);
    return *this;
  }
  // The same byte 0x0B also names the primitive type Single in the cases below; only its position
  // tells the two apart.
  Stream& End() { return U8(0x0B); }
};

float FloatFromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Returns -1 for a member that is missing or has no numeric value; none of the expected volumes is
// -1. Casting back to float restores the stored value exactly, so the tests compare without a
// tolerance.
float Volume(const ReadResult& r) {
  const Member* m = r.Find("audio_volume");
  if (!m || !m->Number()) return -1;
  return static_cast<float>(*m->Number());
}

TEST(NrbfWrite, MatchesHandBuiltBytesForHalfVolume) {
  const std::vector<uint8_t> expected = {
      // SerializationHeaderRecord: root 1, header -1, version 1.0
      0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      // BinaryLibrary 2 "Playroom"
      0x0C, 0x02, 0x00, 0x00, 0x00, 0x08, 'P', 'l', 'a', 'y', 'r', 'o', 'o', 'm',
      // ClassWithMembersAndTypes: object 1, "DataController+DataFile" (23 bytes), 1 member
      0x05, 0x01, 0x00, 0x00, 0x00, 0x17, 'D', 'a', 't', 'a', 'C', 'o', 'n', 't', 'r', 'o', 'l', 'l', 'e', 'r',
      '+', 'D', 'a', 't', 'a', 'F', 'i', 'l', 'e', 0x01, 0x00, 0x00, 0x00,
      // member name "audio_volume" (12 bytes)
      0x0C, 'a', 'u', 'd', 'i', 'o', '_', 'v', 'o', 'l', 'u', 'm', 'e',
      // BinaryTypeEnum Primitive, PrimitiveTypeEnum Single, library id 2
      0x00, 0x0B, 0x02, 0x00, 0x00, 0x00,
      // 0.5f little-endian, MessageEnd
      0x00, 0x00, 0x00, 0x3F, 0x0B};
  EXPECT_EQ(WriteClassRecord(kDataFile, "Playroom", {{"audio_volume", 0.5f}}), expected);
  // Without a library argument the writer must produce the same bytes, so the default name is
  // "Playroom".
  EXPECT_EQ(WriteClassRecord(kDataFile, {{"audio_volume", 0.5f}}), expected);
}

TEST(NrbfWrite, RoundTrips) {
  const std::string longName(20000, 'n');  // a three-byte length prefix
  for (float v : {0.0f, 0.5f, 1.0f, -2.25f, 1e-30f, 0.54296875f}) {
    const auto bytes = WriteClassRecord(kDataFile, {{"audio_volume", v}});
    // No receiving types are passed, since the writer stores each member's type in the record.
    const ReadResult r = ReadClassRecord(bytes, kDataFile);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(Volume(r), v);
    EXPECT_EQ(r.className, kDataFile);
    EXPECT_EQ(r.libraryName, "Playroom");
    EXPECT_EQ(r.objectId, 1);
  }
  // Covers a two-byte prefix for the library name, the long name as both class and member, and an
  // empty member name.
  const auto bytes = WriteClassRecord(longName, std::string(200, 'L'), {{"a", 1.5f}, {longName, 2.5f}, {"", 3.5f}});
  const ReadResult r = ReadClassRecord(bytes, longName);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.libraryName, std::string(200, 'L'));
  ASSERT_EQ(r.members.size(), 3u);
  EXPECT_EQ(r.members[1].name, longName);
  EXPECT_EQ(r.members[1].Number(), 2.5);
  EXPECT_EQ(r.members[2].Number(), 3.5);
}

// A stream that must be accepted, with the volume that must be read from it.
struct ValidCase {
  const char* name;
  std::vector<uint8_t> bytes;
  float volume;
};

std::vector<ValidCase> ValidCases() {
  std::vector<ValidCase> cases;
  // The header's root id matches the class's object id 7, and the class refers to library 42, so
  // the reader may not assume the ids 1 and 2 that the writer uses.
  cases.push_back({"other ids and library name",
                   Stream()
                       .Header(7)
                       .Library(42, "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null")
                       .U8(0x05).ClassInfo(7, kDataFile, {"audio_volume"}).U8(0x00).U8(0x0B).I32(42)
                       .F32(0.25f)
                       .End()
                       .bytes,
                   0.25f});
  // Record type 0x03 names a library but gives no member types, so the value brings its own tag:
  // 0x08 for a typed primitive, then 0x0B for Single.
  cases.push_back({"untyped class, MemberPrimitiveTyped values",
                   Stream()
                       .Header()
                       .Library(2, "Other")
                       .U8(0x03).ClassInfo(1, kDataFile, {"audio_volume"}).I32(2)
                       .U8(0x08).U8(0x0B).F32(0.75f)
                       .End()
                       .bytes,
                   0.75f});
  // A bare float whose bytes begin like a MemberPrimitiveTyped Single (0x08 0x0B ...) still
  // reads as the bare value once reading it as records fails.
  cases.push_back({"untyped class, implied layout",
                   Stream()
                       .Header()
                       .Library(2, "Other")
                       .U8(0x03).ClassInfo(1, kDataFile, {"audio_volume"}).I32(2)
                       .I32(0x3F000B08)
                       .End()
                       .bytes,
                   FloatFromBits(0x3F000B08)});
  // Type 0x04 has member types but no library id, so the value follows the type bytes directly and
  // no library record is needed.
  cases.push_back({"system class with types",
                   Stream()
                       .Header()
                       .U8(0x04).ClassInfo(1, kDataFile, {"audio_volume"}).U8(0x00).U8(0x0B)
                       .F32(0.125f)
                       .End()
                       .bytes,
                   0.125f});
  // Type 0x02 has neither member types nor a library id; the tag in front of the value is the one
  // clue to its type.
  cases.push_back({"system class without types",
                   Stream()
                       .Header()
                       .U8(0x02).ClassInfo(1, kDataFile, {"audio_volume"})
                       .U8(0x08).U8(0x0B).F32(0.375f)
                       .End()
                       .bytes,
                   0.375f});
  // The root (id 2) reuses the metadata of an earlier object (id 1) of the same class.
  cases.push_back({"ClassWithId",
                   Stream()
                       .Header(2)
                       .Library(2, "Playroom")
                       .U8(0x05).ClassInfo(1, kDataFile, {"audio_volume"}).U8(0x00).U8(0x0B).I32(2)
                       .F32(0.1f)
                       .U8(0x01).I32(2).I32(1)
                       .F32(0.9f)
                       .End()
                       .bytes,
                   0.9f});
  // Libraries 3 and 4 are not referenced by the class; they must be stepped over both before and
  // after it.
  cases.push_back({"libraries before and between records",
                   Stream()
                       .Header()
                       .Library(3, "Unused")
                       .Library(2, "Playroom")
                       .U8(0x05).ClassInfo(1, kDataFile, {"audio_volume"}).U8(0x00).U8(0x0B).I32(2)
                       .F32(0.6f)
                       .Library(4, "After")
                       .End()
                       .bytes,
                   0.6f});
  // Member type 0x02 is Object, which says nothing about the value, so a tagged primitive follows
  // even though the class itself is typed.
  cases.push_back({"typed Object member holding MemberPrimitiveTyped",
                   Stream()
                       .Header()
                       .Library(2, "Playroom")
                       .U8(0x05).ClassInfo(1, kDataFile, {"audio_volume"}).U8(0x02).I32(2)
                       .U8(0x08).U8(0x0B).F32(0.7f)
                       .End()
                       .bytes,
                   0.7f});
  // The root id is 0 while the object's id is 1, so the reader falls back to the first class
  // record.
  cases.push_back({"header root id names no object: first class record",
                   Stream()
                       .Header(0)
                       .Library(2, "Playroom")
                       .U8(0x05).ClassInfo(1, kDataFile, {"audio_volume"}).U8(0x00).U8(0x0B).I32(2)
                       .F32(0.2f)
                       .End()
                       .bytes,
                   0.2f});
  // Length 23 spelt in five bytes; trailing bytes after MessageEnd are not read.
  cases.push_back({"five-byte string length, trailing bytes",
                   Stream()
                       .Header()
                       .Library(2, "Playroom")
                       .U8(0x05).I32(1).U8(0x97).U8(0x80).U8(0x80).U8(0x80).U8(0x00).Raw(kDataFile)
                       .I32(1).Str("audio_volume").U8(0x00).U8(0x0B).I32(2)
                       .F32(0.3f)
                       .End()
                       .U8(0xEE).U8(0x00)
                       .bytes,
                   0.3f});
  return cases;
}

TEST(NrbfRead, AcceptsEveryValidForm) {
  for (const auto& c : ValidCases()) {
    // The bare-float case depends on the receiving types. Its value and the end marker are 08 0B
    // 00 3F 0B: read as a tagged Single, that leaves three bytes where four are needed, so the
    // reader turns to the implied layout.
    const ReadResult r = ReadClassRecord(c.bytes, kDataFile, kDataFileTypes);
    ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
    EXPECT_EQ(r.className, kDataFile) << c.name;
    EXPECT_EQ(Volume(r), c.volume) << c.name;
  }
}

TEST(NrbfRead, ImpliedLayoutNeedsTheReceivingTypes) {
  const auto bytes = Stream()
                         .Header()
                         .Library(2, "Other")
                         .U8(0x03).ClassInfo(1, kDataFile, {"audio_volume"}).I32(2)
                         .F32(0.5f)
                         .End()
                         .bytes;
  // The bare 0.5f starts with 00, which is no valid record type for a member value, and without
  // the receiving types there is no second way to read it.
  EXPECT_FALSE(ReadClassRecord(bytes, kDataFile).ok);
  EXPECT_TRUE(ReadClassRecord(bytes, kDataFile, kDataFileTypes).ok);
}

// Members of other types, nested objects, strings and nulls are read or stepped over.
TEST(NrbfRead, MixedMembers) {
  // The ten type codes come first as a block. Then comes extra information, in member order, for
  // the primitives and the class member only, followed by the library id and the values. The null
  // run of two covers n1 and n2, and the single null covers n3.
  const auto bytes = Stream()
                         .Header()
                         .Library(2, "Playroom")
                         .U8(0x05)
                         .ClassInfo(1, kDataFile, {"d", "i", "b", "s", "child", "n1", "n2", "n3", "c", "audio_volume"})
                         // Primitive Double, Primitive Int32, Primitive Boolean, String,
                         // Class ("Child", library 2), Object x3, Primitive Char, Primitive Single
                         .U8(0x00).U8(0x00).U8(0x00).U8(0x01).U8(0x04).U8(0x02).U8(0x02).U8(0x02).U8(0x00).U8(0x00)
                         .U8(0x06).U8(0x08).U8(0x01).Str("Child").I32(2).U8(0x03).U8(0x0B)
                         .I32(2)
                         .F64(-1.5).I32(-7).U8(0x01)
                         .U8(0x06).I32(3).Str("hi")
                         .U8(0x05).ClassInfo(4, "Child", {"x"}).U8(0x00).U8(0x08).I32(2).I32(99)
                         .U8(0x0D).U8(0x02)  // ObjectNullMultiple256: two nulls
                         .U8(0x0A)           // ObjectNull
                         .Raw("\xC3\xA9")  // Char: a bare UTF-8 sequence
                         .F32(0.5f)
                         .End()
                         .bytes;

  const ReadResult r = ReadClassRecord(bytes, kDataFile);
  ASSERT_TRUE(r.ok) << r.error;
  // The nested Child's own member x is read past and does not appear among the root's ten.
  ASSERT_EQ(r.members.size(), 10u);
  EXPECT_EQ(r.Find("d")->Number(), -1.5);
  EXPECT_EQ(r.Find("i")->Number(), -7);
  EXPECT_EQ(r.Find("i")->type, PrimitiveType::Int32);
  EXPECT_EQ(std::get<bool>(r.Find("b")->value), true);
  // A Boolean is stored as a bool and offers no numeric value.
  EXPECT_EQ(r.Find("b")->Number(), std::nullopt);
  EXPECT_EQ(r.Find("s")->kind, Member::Kind::String);
  EXPECT_EQ(std::get<std::string>(r.Find("s")->value), "hi");
  EXPECT_EQ(r.Find("child")->kind, Member::Kind::Object);
  // A nested object is represented by its object id, 4 here, not by its contents.
  EXPECT_EQ(std::get<int64_t>(r.Find("child")->value), 4);
  for (const char* n : {"n1", "n2", "n3"}) EXPECT_EQ(r.Find(n)->kind, Member::Kind::Null) << n;
  EXPECT_EQ(std::get<std::string>(r.Find("c")->value), "\xC3\xA9");
  // The volume comes last, so it is right only if each member before it consumed exactly its own
  // bytes.
  EXPECT_EQ(Volume(r), 0.5f);
}

struct BadCase {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* error;  // a fragment of the message
};

std::vector<uint8_t> ValidFile() { return WriteClassRecord(kDataFile, {{"audio_volume", 0.5f}}); }

// The valid file's bytes up to the class record's member count.
Stream ClassStart(int32_t count) {
  // The count is written as given, even when it is negative or larger than the names that follow,
  // which lets the cases below declare false counts.
  return Stream().Header().Library(2, "Playroom").U8(0x05).I32(1).Str(kDataFile).I32(count);
}

std::vector<BadCase> BadCases() {
  std::vector<BadCase> cases;
  cases.push_back({"empty", {}, "empty"});
  // A well-formed file of another class: only the name check can refuse it.
  cases.push_back({"wrong class name", WriteClassRecord("Other+Thing", {{"audio_volume", 0.5f}}),
                   "Class name 'Other+Thing' is not the expected 'DataController+DataFile'"});
  cases.push_back({"not a header", {0x05, 0x01, 0x00, 0x00, 0x00}, "Not a binary serialization stream (first record type 0x05)"});
  cases.push_back({"foreign text", {'{', '"', 'a', '"', ':', '1', '}'}, "first record type 0x7B"});
  cases.push_back({"version 2.0", Stream().U8(0x00).I32(1).I32(-1).I32(2).I32(0).End().bytes, "version 2.0"});
  cases.push_back({"unknown record type", Stream().Header().U8(0x13).bytes, "Unknown record type 0x13"});
  cases.push_back({"array record", Stream().Header().U8(0x0F).I32(1).I32(0).U8(0x08).End().bytes, "Unsupported record type 0x0F"});
  cases.push_back({"header inside the stream", Stream().Header().Header().bytes, "Unexpected record type 0x00"});
  cases.push_back({"no class record", Stream().Header().Library(2, "x").End().bytes, "no class record"});
  cases.push_back({"root is a string", Stream().Header().U8(0x06).I32(1).Str("s").End().bytes, "not a class record"});
  // These five bytes spell 0x7FFFFFFF, the largest length allowed, so the prefix itself is valid
  // and the error must come from the missing text.
  cases.push_back({"huge string length", Stream().Header().Library(2, "").U8(0x05).I32(1).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).U8(0x07).bytes,
                   "End of stream"});
  // The last byte 08 sets bit 31, one bit more than a length may use.
  cases.push_back({"string length beyond 31 bits", Stream().Header().U8(0x0C).I32(2).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).U8(0x08).bytes,
                   "Invalid string length"});
  // The groups add up to zero, but the fifth byte still announces another one, and a length may
  // take five bytes at most.
  cases.push_back({"string length prefix of six bytes", Stream().Header().U8(0x0C).I32(2).U8(0x80).U8(0x80).U8(0x80).U8(0x80).U8(0x80).U8(0x00).bytes,
                   "Invalid string length"});
  cases.push_back({"negative member count", ClassStart(-1).bytes, "Invalid member count -1"});
  // One name follows a count of about two billion, so reading must end when the bytes run out.
  cases.push_back({"huge member count", ClassStart(0x7FFFFFFF).Str("audio_volume").bytes, "End of stream"});
  cases.push_back({"bad member type", ClassStart(1).Str("audio_volume").U8(0x09).bytes, "Invalid member type 9"});
  // 0x12 appears in the message in decimal, as 18.
  cases.push_back({"bad primitive type", ClassStart(1).Str("audio_volume").U8(0x00).U8(0x12).bytes, "Invalid primitive type 18"});
  cases.push_back({"unknown library", ClassStart(1).Str("audio_volume").U8(0x00).U8(0x0B).I32(9).F32(0.5f).End().bytes,
                   "Unknown library id 9"});
  cases.push_back({"ClassWithId without metadata", Stream().Header().U8(0x01).I32(1).I32(5).F32(0.5f).End().bytes,
                   "unknown metadata id 5"});
  cases.push_back({"duplicate object id",
                   Stream().Header().U8(0x06).I32(3).Str("a").U8(0x06).I32(3).Str("b").End().bytes, "Duplicate object id 3"});
  // A run of three nulls for a class with one member must not spill over its end.
  cases.push_back({"null run past the members",
                   Stream().Header().U8(0x02).ClassInfo(1, kDataFile, {"audio_volume"}).U8(0x0D).U8(0x03).End().bytes,
                   "Null run"});
  // Type 0x0E holds its count in four bytes, where 0x0D holds it in one.
  cases.push_back({"zero null run",
                   Stream().Header().U8(0x02).ClassInfo(1, kDataFile, {"audio_volume"}).U8(0x0E).I32(0).End().bytes,
                   "Invalid null count 0"});
  // The first end marker stands where the member's value belongs, so it is refused there even
  // though a second one follows.
  cases.push_back({"MessageEnd as a member value",
                   Stream().Header().U8(0x02).ClassInfo(1, kDataFile, {"audio_volume"}).End().End().bytes,
                   "Unexpected record type 0x0B"});
  {
    // Each level: an untyped class whose one member is the next class record.
    Stream deep = Stream().Header();
    // Each level gets a new object id, so the duplicate check cannot fire first. The stream also
    // ends unfinished, so the depth limit must stop the reader before the bytes run out.
    for (int i = 0; i < 100000; ++i) deep.U8(0x02).ClassInfo(i + 1, "N", {"m"});
    cases.push_back({"deep nesting", deep.bytes, "nested too deeply"});
  }
  const auto valid = ValidFile();
  // Starts at 1 because empty input has its own message, and stops one byte short of the full
  // file, so a file that lacks only its end marker is refused too.
  for (size_t n = 1; n < valid.size(); ++n)
    cases.push_back({"truncated", std::vector<uint8_t>(valid.begin(), valid.begin() + n), "End of stream before parsing was completed."});
  return cases;
}

TEST(NrbfRead, RejectsBadInput) {
  for (const auto& c : BadCases()) {
    const ReadResult r = ReadClassRecord(c.bytes, kDataFile, kDataFileTypes);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << " (" << c.bytes.size() << " bytes): " << r.error;
    // A failed read must not hand out the members it had parsed before the error.
    EXPECT_TRUE(r.members.empty()) << c.name;
  }
}

// Random bytes, and random damage to a valid file, never crash: either a result or a message.
TEST(NrbfRead, SurvivesRandomAndDamagedBytes) {
  // A fixed seed repeats the same sequence in each run, so a failing round can be reproduced.
  std::mt19937 rng(1234);
  const auto valid = ValidFile();
  for (int round = 0; round < 20000; ++round) {
    std::vector<uint8_t> bytes;
    if (round % 2 == 0) {
      bytes.resize(rng() % 64);
      for (auto& b : bytes) b = static_cast<uint8_t>(rng());
      if (round % 4 == 0 && !bytes.empty()) bytes[0] = 0x00;  // get past the header check
    } else {
      bytes = valid;
      // Overwrites one to four positions. The same position may be hit twice, or a byte may get
      // its old value back, so the file can remain readable.
      for (int k = 1 + rng() % 4; k > 0; --k) bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
    }
    const ReadResult r = ReadClassRecord(bytes, kDataFile, kDataFileTypes);
    // Success is allowed, because damage to the float's own bytes, for example, still leaves a
    // valid stream. What is ruled out is a failure without a message.
    EXPECT_TRUE(r.ok || !r.error.empty());
  }
}

}  // namespace
}  // namespace pr::nrbf
