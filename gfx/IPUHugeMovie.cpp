/*
 * Plays a movie file through the IPU from a ring of equal chunks in memory. CreateFromFile reads
 * the header, fills the ring and cuts the picture into strip textures that share its pixels. Play,
 * meant to run once per display frame, decides by a timer whether a picture is due and starts
 * decoding it; FeedDecoder supplies further data by moving to the next chunk and, for a streamed
 * file, queues a refill request. RunLoader serves these requests through LoadNextChunk, from a
 * later Play or feed. The movies share one request queue.
 */
#include "gfx/IPUHugeMovie.h"

#include <cstdio>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/Device.h"
#include "core/MemPool.h"
#include "gfx/Texture.h"
#include "platform/ByteOrder.h"
#include "render/IPUManager.h"

namespace {

constexpr uint32_t kHeaderBytes = 16;
constexpr uint32_t kSector = 2048;

// The loader shared by every movie: a ring of requests (head: next to take,
// -1 when empty; tail: next free, -1 when full) and the count of signals.
struct Loader {
    IPUHugeMovie* ring[IPUHugeMovie::kLoaderRingSize] = {};
    int head = -1;
    int tail = 0;
    int signals = 0;
    int instances = 0;
};

Loader& TheLoader() {
    static Loader loader;
    return loader;
}

[[noreturn]] void MovieFatal(const char* name, const char* what) {
    char message[320];
    std::snprintf(message, sizeof message, "movie %s: %s", name, what);
    FatalErrorScreen(message);
}

void Enqueue(IPUHugeMovie* movie) {
    Loader& l = TheLoader();
    // A full ring would overwrite a request still to be served.
    if (l.tail == -1) MovieFatal(movie->m_fileName.c_str(), "the loader's queue of 50 requests is full");
    l.ring[l.tail] = movie;
    if (l.head == -1) l.head = l.tail;
    l.tail = (l.tail + 1) % IPUHugeMovie::kLoaderRingSize;
    // Tail meeting head after an insertion means full, while head meeting tail in Dequeue means
    // empty; the -1 marks keep the two cases apart.
    if (l.tail == l.head) l.tail = -1;
    ++l.signals;
}

IPUHugeMovie* Dequeue() {
    Loader& l = TheLoader();
    if (l.head == -1) return nullptr;
    IPUHugeMovie* movie = l.ring[l.head];
    // In a full ring the slot being emptied becomes the free one, so tail must be set before head
    // moves on.
    if (l.tail == -1) l.tail = l.head;
    l.head = (l.head + 1) % IPUHugeMovie::kLoaderRingSize;
    if (l.head == l.tail) l.head = -1;
    return movie;
}

// Reads `bytes` of the file from byte `offset` (a whole sector) and waits.
bool ReadPart(const IPUHugeMovie& m, uint32_t offset, uint32_t bytes, uint8_t* into) {
    // The division drops a remainder, so an offset inside a sector would read from that sector's
    // start.
    const int id = QueueStreamRead(m.m_devicePath.c_str(), int(m.m_fileSector + offset / kSector), bytes, into);
    if (id < 0) return false;
    CompleteAsyncReads(false);
    uint32_t got = 0;
    // Spins until the read is no longer busy; a short read then counts as a failure.
    while (PollAsyncRead(id, &got) == kAsyncReadBusy) {
    }
    return got == bytes;
}

}  // namespace

IPUHugeMovie::IPUHugeMovie() { ++TheLoader().instances; }

int IPUHugeMovie::Instances() { return TheLoader().instances; }

int IPUHugeMovie::LoaderQueued() { return TheLoader().signals; }

void IPUHugeMovie::RunLoader() {
    Loader& l = TheLoader();
    // The loop ends because LoadNextChunk queues no request itself.
    while (l.signals > 0) {
        --l.signals;
        if (IPUHugeMovie* movie = Dequeue()) movie->LoadNextChunk();
    }
}

IPUHugeMovie* IPUHugeMovie::CreateFromFile(const char* name, int pixelFormat, uint32_t minimumChunk) {
    auto* m = new IPUHugeMovie;
    CompleteAsyncReads(false);
    m->m_fileName = name;
    // PackLastSize and PackLastDevicePath below answer for the latest lookup, so no other lookup
    // may come between.
    m->m_fileSector = PackLookup(name, PackQuery::Locate);
    if (m->m_fileSector == 0) MovieFatal(name, "the file is not on the disc");
    m->m_fileSize = PackLastSize();
    m->m_devicePath = PackLastDevicePath();
    if (m->m_fileSize < kHeaderBytes + 4) {
        char what[96];
        std::snprintf(what, sizeof what, "the file is truncated (%u bytes; a header and a stream need 20)",
                      unsigned(m->m_fileSize));
        MovieFatal(name, what);
    }

    auto* header = static_cast<uint8_t*>(MallocAligned(64, kSector));
    if (!ReadPart(*m, 0, kHeaderBytes, header)) MovieFatal(name, "its header cannot be read");
    m->m_width = platform::ReadU16LE(header + 8);
    m->m_height = platform::ReadU16LE(header + 10);
    m->m_frameCount = platform::ReadU32LE(header + 12);
    Free(header);
    // Both sides must be multiples of 16, because the picture is built from blocks 16 pixels high
    // and wide.
    if (m->m_width == 0 || m->m_height == 0 || m->m_width % 16 || m->m_height % 16 || m->m_width > 1024 ||
        m->m_height > 1024 || m->m_frameCount == 0) {
        char what[128];
        std::snprintf(what, sizeof what, "its header is impossible (%d x %d pixels, %u pictures)", m->m_width,
                      m->m_height, unsigned(m->m_frameCount));
        MovieFatal(name, what);
    }

    uint32_t chunk = minimumChunk > 32768 ? minimumChunk : 32768;
    // Rounds up to whole sectors, so that chunk boundaries are valid offsets for ReadPart: 33000
    // becomes 34816.
    chunk = (chunk + kSector - 1) & ~(kSector - 1);
    m->m_chunkSize = chunk;
    // Rounds up, so 100000 bytes in chunks of 32768 need 4. A file longer than kMaxChunks chunks
    // is read here in part, and the rest comes later through LoadNextChunk.
    const uint32_t chunks = (m->m_fileSize + chunk - 1) / chunk;
    m->m_chunkCount = int(chunks < uint32_t(kMaxChunks) ? chunks : uint32_t(kMaxChunks));
    const uint32_t bufferSize = m->m_fileSize < chunk * kMaxChunks ? m->m_fileSize : chunk * kMaxChunks;
    // Counts stream bytes without the header; adding the 16 header bytes gives the file offset of
    // the next read.
    m->m_bytesRead = bufferSize - kHeaderBytes;
    // Whole chunks: a streamed read fills one up to its end.
    m->m_buffer = static_cast<uint8_t*>(MallocAligned(128, chunk * uint32_t(m->m_chunkCount)));
    // The unit takes whole quadwords: what lies past the file's last byte
    // must read the same every run.
    std::memset(m->m_buffer, 0, chunk * uint32_t(m->m_chunkCount));
    if (!ReadPart(*m, 0, bufferSize, m->m_buffer)) MovieFatal(name, "the file cannot be read");
    ++m->m_partsRead;
    for (int i = 0; i < m->m_chunkCount; ++i) m->m_chunks[i] = m->m_buffer + size_t(i) * chunk;

    m->m_image = new IPURGBBlockImage(m->m_width, m->m_height, pixelFormat);
    // The ring starts full, so the last loaded chunk is its last one while decoding begins at
    // chunk 0.
    m->m_lastLoaded = m->m_chunkCount - 1;
    m->m_loadPointer = m->m_chunks[m->m_lastLoaded];
    m->m_decodeChunk = 0;
    m->m_decodePointer = m->m_chunks[0];

    const int rows = m->m_image->m_heightBlocks;
    const uint32_t rowBytes = uint32_t(m->m_image->m_widthBlocks) * m->m_image->m_blockBytes;
    // A strip is two rows of blocks, 32 pixels high, and an odd row count leaves a last strip of
    // 16: a picture 240 high has 15 rows and 8 strips. The strip images point into the main image,
    // so decoding that one fills them.
    for (int r = 0; r < rows; r += 2) {
        char stripName[32];
        std::snprintf(stripName, sizeof stripName, "IpuHugeMovie_%.*d", 2, r);
        const int stripRows = r + 1 < rows ? 2 : 1;
        auto* image =
            new IPURGBBlockImage(m->m_width, stripRows * 16, pixelFormat, m->m_image->m_pixels + size_t(r) * rowBytes);
        m->m_strips.push_back(
            {stripName, image, r, new Texture(stripName, *image, nullptr, Texture::kPath3, Texture::kPath3)});
    }
    return m;
}

IPUHugeMovie::~IPUHugeMovie() {
    // A picture decoded this frame is finished now: its finish sets the
    // ready flag of the image deleted below.
    IPUManager::Synchronise();
    // Reads must end before the buffer they write into is freed.
    CompleteAsyncReads(false);
    Free(m_buffer);
    delete m_image;
    // This movie's requests leave the ring; the others keep their order.
    Loader& l = TheLoader();
    std::vector<IPUHugeMovie*> others;
    while (IPUHugeMovie* movie = Dequeue())
        if (movie != this) others.push_back(movie);
    l.head = -1;
    l.tail = 0;
    // Starts again from 0 because Enqueue counts a signal for each request put back.
    l.signals = 0;
    for (IPUHugeMovie* movie : others) Enqueue(movie);
    --l.instances;
    for (Strip& s : m_strips) {
        delete s.texture;
        delete s.image;
    }
}

bool IPUHugeMovie::Play(int displayFramesPerSecond) {
    if (Streams()) {
        RunLoader();
        // Chunks loaded beyond the one being decoded, counted round the ring: with 4 chunks, last
        // loaded 1 and decoding 3 give 2. Below two the movie waits, and its timer stands still.
        const int ahead = ((m_lastLoaded - m_decodeChunk) % m_chunkCount + m_chunkCount) % m_chunkCount;
        if (ahead < 2 || PollAsyncReads()) return false;
    }
    if (m_frame == m_frameCount && !m_loop) return false;
    // The timer is topped up below rather than set, which carries the fraction over: at 50 frames
    // a second and a rate of 30 the gaps between pictures repeat as 2, 2, 1.
    m_timer -= 1.0f;
    if (m_timer > 0.0f) return true;
    // In floats: at 50 frames a second a picture is due on 3 frames of 5.
    m_timer += float(displayFramesPerSecond) / m_rate;
    if (m_frame == 0) {
        // The first piece starts behind the header, so a chunk of 32768 bytes hands over 32752.
        // Later pictures pass no data and leave further input to FeedDecoder.
        m_bytesHanded = (m_chunkSize < m_fileSize ? m_chunkSize : m_fileSize) - kHeaderBytes;
        IPUManager::DecodeImage(m_chunks[m_decodeChunk] + kHeaderBytes, m_bytesHanded, *m_image, FeedDecoder, this,
                                m_fileName.c_str());
    } else {
        IPUManager::DecodeImage(nullptr, 0, *m_image, FeedDecoder, this, m_fileName.c_str());
    }
    if (++m_frame == m_frameCount && m_loop) m_frame = 0;
    return true;
}

void IPUHugeMovie::FeedDecoder(const uint8_t** data, uint32_t* size, void* argument) {
    auto* m = static_cast<IPUHugeMovie*>(argument);
    m->m_decodeChunk = (m->m_decodeChunk + 1) % m->m_chunkCount;
    m->m_decodePointer = m->m_chunks[m->m_decodeChunk];
    if (m->Streams()) {
        // The chunk must not be one whose read is still going: the loader's
        // queued steps and the reads finish here, where the feeder waits.
        RunLoader();
        CompleteAsyncReads(false);
        // Asks for one refill per chunk left behind. On the first call decoding moves to chunk 1,
        // and the request refills chunk 0, the one after the last loaded.
        Enqueue(m);
    }
    const uint32_t total = m->m_fileSize - kHeaderBytes;
    // A file of 100000 bytes is handed over as 32752, 32768, 32768 and 1696 bytes; after that a
    // null pointer and size 0 mark the end.
    if (m->m_bytesHanded < total) {
        const uint32_t left = total - m->m_bytesHanded;
        *size = left < m->m_chunkSize ? left : m->m_chunkSize;
        *data = m->m_decodePointer;
        m->m_bytesHanded += *size;
    } else {
        *data = nullptr;
        *size = 0;
    }
}

void IPUHugeMovie::LoadNextChunk() {
    PollAsyncReads();
    const int next = (m_lastLoaded + 1) % m_chunkCount;
    const uint32_t total = m_fileSize - kHeaderBytes;
    if (m_bytesRead < total) {
        const uint32_t left = total - m_bytesRead;
        const uint32_t bytes = left < m_chunkSize ? left : m_chunkSize;
        // A failed read returns before the counters move, so the chunk is not taken for loaded.
        if (!ReadPart(*this, m_bytesRead + kHeaderBytes, bytes, m_chunks[next])) return;
        // The file's last piece can be short; zeros replace what an earlier chunk left behind it.
        std::memset(m_chunks[next] + bytes, 0, m_chunkSize - bytes);
        m_bytesRead += bytes;
    } else {
        // The movie starts over.
        if (!ReadPart(*this, 0, m_chunkSize, m_chunks[next])) return;
        // The count restarts with this chunk: 32752 plus the header gives 32768, the file offset
        // of the next one.
        m_bytesRead = m_chunkSize - kHeaderBytes;
    }
    ++m_partsRead;
    m_lastLoaded = next;
    m_loadPointer = m_chunks[next];
}
