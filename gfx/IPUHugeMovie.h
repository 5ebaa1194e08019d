#pragma once
// A silent movie played through the image-processing unit into one block
// image, 30 pictures a second whatever the display's rate. The file is held
// in at most ten chunks; a file larger than that streams: as the decoder
// leaves a chunk, the shared loader reads the next part of the file into it,
// starting over at the file's start after its end, so a movie longer than
// memory loops.
//
// File (little-endian): 8 bytes the engine does not read ("IPUMOVIE" from
// our tool), width and height in pixels (u16 each, multiples of 16), the
// number of pictures (u32), then the unit's stream of every picture
// (platform/IpuCodec.h).
//
// The loader: one for all movies, with a ring of 50 requests. Headless, its
// steps run where the main thread waits for it (Play's poll, the feeder's
// wait for a chunk), so runs repeat exactly.
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/IPUImageData.h"
#include "render/IPURGBBlockImage.h"

// One of the image-data kinds; its coded data is the file, played by Play
// (the base's operations do nothing).
class IPUHugeMovie : public IPUImageData {
public:
    static constexpr int kMaxChunks = 10;
    static constexpr int kLoaderRingSize = 50;

    // Reads the header and the first ten chunks; a file that is missing,
    // too short or whose header is impossible stops the program naming it.
    static IPUHugeMovie* CreateFromFile(const char* name, int pixelFormat, uint32_t minimumChunk);
    ~IPUHugeMovie() override;
    IPUHugeMovie(const IPUHugeMovie&) = delete;
    IPUHugeMovie& operator=(const IPUHugeMovie&) = delete;

    // Once a display frame at the display's rate: starts the next picture
    // when it is due. False when the loader is not far enough ahead or a
    // movie that does not loop has ended.
    bool Play(int displayFramesPerSecond);

    // The unit's feeder: the next chunk of the stream, or none at its end.
    static void FeedDecoder(const uint8_t** data, uint32_t* size, void* movie);
    // The loader's step for this movie: the next part of the file into the
    // chunk after the last one loaded.
    void LoadNextChunk();

    bool Streams() const { return m_fileSize > m_chunkSize * uint32_t(kMaxChunks); }
    // Movies alive (they share the one loader).
    static int Instances();
    // Runs the loader's queued steps (where the main thread waits).
    static void RunLoader();
    // Requests queued for the loader.
    static int LoaderQueued();

    // The strips that textures are made over: full width, two block rows
    // each (one for a last odd row), sharing the frame image's pixels.
    struct Strip {
        std::string name;  // "IpuHugeMovie_00", "IpuHugeMovie_02", ...
        IPURGBBlockImage* image;
        int firstBlockRow;
        // Over the strip's image, streamed (path 3 for texels and table).
        class Texture* texture;
    };

    uint8_t* m_buffer = nullptr;
    uint32_t m_chunkSize = 0;
    int m_width = 0;
    int m_height = 0;
    std::string m_fileName;
    std::string m_devicePath;
    uint32_t m_fileSector = 0;
    uint32_t m_fileSize = 0;
    uint8_t* m_chunks[kMaxChunks] = {};
    int m_chunkCount = 0;
    int m_decodeChunk = 0;
    int m_lastLoaded = 0;
    uint8_t* m_decodePointer = nullptr;
    uint8_t* m_loadPointer = nullptr;
    uint32_t m_bytesRead = 0;
    uint32_t m_bytesHanded = 0;
    uint32_t m_frame = 0;
    uint32_t m_frameCount = 0;
    int32_t m_loop = 1;
    float m_timer = 1.0f;
    float m_rate = 30.0f;
    IPURGBBlockImage* m_image = nullptr;
    std::vector<Strip> m_strips;
    // Reads of the file's parts so far (tests: a short file reads once).
    uint32_t m_partsRead = 0;

private:
    IPUHugeMovie();
};
