#pragma once
// Source XML to compiled XML. Every value is stored as text unless the source
// marks it otherwise with the xmlc: attributes described in README.md.
#include <cstdint>
#include <string>
#include <vector>

namespace xmlc {

// Compiles the document text. sourceName names it in messages
// ("name:line: message"); baseDir is where xmlc:file paths start. On failure
// out is unchanged and error holds the message.
bool CompileText(const std::string& text, const std::string& sourceName, const std::string& baseDir,
                 std::vector<uint8_t>& out, std::string& error);

// Reads and compiles a source file.
bool CompileFile(const std::string& path, std::vector<uint8_t>& out, std::string& error);

}  // namespace xmlc
