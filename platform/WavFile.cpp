/*
 * Streams the mixer's sample pairs into a WAV file whose length is known only at the end. Open
 * writes a header with zero sizes, Append adds samples and counts their bytes, and Close goes back
 * to the start and rewrites the header from that count. A failing Append reports the error and
 * closes the file, after which further calls to it do nothing.
 */
#include "platform/WavFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ByteOrder.h"
#include "platform/SoundMixer.h"

namespace platform {
namespace {

// Past this a RIFF size no longer fits its 32 bits.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

}  // namespace

void WavHeader(uint32_t dataBytes, uint8_t out[kWavHeaderBytes]) {
    std::memcpy(out, "RIFF", 4);
    // The RIFF size leaves out the file's first 8 bytes: 1,000 data bytes give 44 - 8 + 1,000 =
    // 1,036.
    WriteU32LE(out + 4, 36 + dataBytes);
    std::memcpy(out + 8, "WAVEfmt ", 8);
    WriteU32LE(out + 16, 16);
    WriteU16LE(out + 20, 1);
    WriteU16LE(out + 22, 2);
    WriteU32LE(out + 24, kMixRate);
    WriteU32LE(out + 28, kMixRate * 4);
    WriteU16LE(out + 32, 4);
    WriteU16LE(out + 34, 16);
    std::memcpy(out + 36, "data", 4);
    WriteU32LE(out + 40, dataBytes);
}

bool WavWriter::Open(const std::string& path, std::string* error) {
    Close();
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *error = "the WAV file " + path + " is not a regular file";
        return false;
    }
    // Without O_TRUNC nothing is cut before the type is checked again, and O_NONBLOCK keeps a FIFO
    // put there since the stat from blocking the open.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot open the WAV file " + path + ": " + std::strerror(errno);
        return false;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = "the WAV file " + path + " is not a regular file";
        return false;
    }
    // Once fdopen succeeds the stream owns the descriptor; on failure it must still be closed
    // here.
    if (::ftruncate(fd, 0) != 0 || (m_File = ::fdopen(fd, "wb")) == nullptr) {
        *error = "cannot write the WAV file " + path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    m_Path = path;
    m_DataBytes = 0;
    uint8_t header[kWavHeaderBytes];
    WavHeader(0, header);
    if (std::fwrite(header, 1, sizeof header, m_File) != sizeof header) {
        *error = "cannot write the WAV file " + path + ": " + std::strerror(errno);
        std::fclose(m_File);
        m_File = nullptr;
        return false;
    }
    return true;
}

void WavWriter::Append(const int16_t* pairs, size_t count) {
    if (m_File == nullptr) return;
    // Checked before writing, so the 32-bit sizes in the header cannot wrap.
    if (m_DataBytes + count * 4 > kMaxDataBytes) return Failed("it reached the format's 4 GiB limit");
    uint8_t bytes[4 * 1024];
    size_t done = 0;
    while (done < count) {
        // The buffer holds 1,024 pairs, so 2,500 go out as 1,024, 1,024 and 452.
        const size_t n = std::min(count - done, sizeof bytes / 4);
        for (size_t k = 0; k < 2 * n; ++k) WriteS16LE(bytes + 2 * k, pairs[2 * done + k]);
        if (std::fwrite(bytes, 4, n, m_File) != n) return Failed(std::strerror(errno));
        done += n;
    }
    m_DataBytes += count * 4;
}

void WavWriter::Failed(const char* what) {
    std::fprintf(stderr, "football: the WAV file %s stops here: %s\n", m_Path.c_str(), what);
    Close();
}

void WavWriter::Close() {
    if (m_File == nullptr) return;
    uint8_t header[kWavHeaderBytes];
    WavHeader(static_cast<uint32_t>(m_DataBytes), header);
    const bool ok = std::fseek(m_File, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, m_File) == sizeof header;
    // fclose runs even after a failed header write, and its own result counts too, as buffered
    // samples may reach the file only there.
    if (std::fclose(m_File) != 0 || !ok)
        std::fprintf(stderr, "football: cannot complete the WAV file %s: %s\n", m_Path.c_str(), std::strerror(errno));
    m_File = nullptr;
}

}  // namespace platform
