#pragma once
// The skeleton hierarchy file (".hir") as bytes: a uint16 scale, an unread
// byte, the joint count n, then n records of 104 bytes (name, first child's
// name, next sibling's name, 12 bytes each; the local bind matrix, 16 floats
// in rows, translation in row 3 before scaling; 4 unread bytes).
// Standalone (byte-order helpers only), so the animation tool and the fuzz
// target share it with the reader.
#include <cstddef>
#include <cstdint>

namespace HierarchyFormat {

constexpr size_t kHeaderBytes = 4;
constexpr size_t kRecordBytes = 104;
constexpr size_t kNameBytes = 12;
constexpr size_t kName = 0;
constexpr size_t kFirstChild = 12;
constexpr size_t kNextSibling = 24;
constexpr size_t kMatrix = 36;
constexpr int kMaxJoints = 127;  // with the root the reader adds; 127 means "no parent"

struct Joint {
    const char* name;
    const char* firstChild;
    const char* nextSibling;
    float matrix[4][4];
};

// Reads a file's records: every name terminated inside its field, n + 1
// joints at most kMaxJoints, every record inside the file. Parents by name
// (the first-child and next-sibling links): `parents[i]` is file joint i's
// parent file index, or -1. A sibling chain that loops and a parent that
// comes after its child are refused. Null when sound, else a description of
// the fault (static text). `joints` and `parents` hold at least 255 entries.
const char* Parse(const uint8_t* file, size_t size, uint16_t* scale, int* count, Joint* joints, int* parents);

}  // namespace HierarchyFormat
