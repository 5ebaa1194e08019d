#include "anim/layer/HierarchyFormat.h"

#include <cstring>

#include "platform/ByteOrder.h"

namespace HierarchyFormat {
namespace {

bool Terminated(const uint8_t* field) { return std::memchr(field, 0, kNameBytes) != nullptr; }

// parent(j): scan the records for one whose first child is a's name; a
// record whose next sibling is a's name makes it a, and the scan restarts.
// Each restart moves to a different elder sibling, so more than n restarts
// means the sibling links loop.
int ParentOf(int j, int n, const Joint* joints, bool* loops) {
    int a = j;
    int restarts = 0;
    for (int i = 0; i < n;) {
        if (std::strcmp(joints[i].firstChild, joints[a].name) == 0) return i;
        if (std::strcmp(joints[i].nextSibling, joints[a].name) == 0) {
            a = i;
            if (++restarts > n) {
                *loops = true;
                return -1;
            }
            i = 0;
            continue;
        }
        ++i;
    }
    return -1;
}

}  // namespace

const char* Parse(const uint8_t* file, size_t size, uint16_t* scale, int* count, Joint* joints, int* parents) {
    if (size < kHeaderBytes) return "shorter than its header";
    *scale = platform::ReadU16LE(file);
    const int n = file[3];
    if (n + 1 > kMaxJoints) return "more than 126 joints";
    if (size < kHeaderBytes + kRecordBytes * size_t(n)) return "shorter than its joint records";
    for (int i = 0; i < n; ++i) {
        const uint8_t* r = file + kHeaderBytes + kRecordBytes * size_t(i);
        if (!Terminated(r + kName) || !Terminated(r + kFirstChild) || !Terminated(r + kNextSibling))
            return "a joint name without its end";
        if (r[kName] == 0) return "a joint without a name";
        joints[i].name = reinterpret_cast<const char*>(r + kName);
        joints[i].firstChild = reinterpret_cast<const char*>(r + kFirstChild);
        joints[i].nextSibling = reinterpret_cast<const char*>(r + kNextSibling);
        for (int row = 0; row < 4; ++row)
            for (int c = 0; c < 4; ++c) joints[i].matrix[row][c] = platform::ReadF32LE(r + kMatrix + 16 * row + 4 * c);
    }
    *count = n;
    if (n > 0) parents[0] = -1;
    for (int j = 1; j < n; ++j) {
        bool loops = false;
        parents[j] = ParentOf(j, n, joints, &loops);
        if (loops) return "a sibling chain that loops";
        if (parents[j] >= j) return "a joint before its parent";
    }
    return nullptr;
}

}  // namespace HierarchyFormat
