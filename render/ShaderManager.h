#pragma once
// The shader manager: reads shader documents when a phase is built, turns
// every SHADER element into a compiled `Shader` (or, when its textures are
// named by whoever asks for it, keeps it as a definition to make instances
// of), keeps the aliases, hands shaders out by name and gives each its sort
// id, the draw order of the render graph.
//
// Loaded documents stay open until ReleaseDocuments (definitions point into
// them). Shader documents are ours: a missing required element, an
// over-long name, a seventeenth alias or a request for a shader that is no
// definition stops the program naming the document and the shader.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Xml.h"
#include "render/Shader.h"

struct ShaderDefinition {
    char name[32] = {};
    const XmlNode* element = nullptr;
    uint16_t nextInstance = 1;
    uint16_t number = 0;
    std::vector<Shader*> instances;
    std::string document;
};

struct ShaderAlias {
    char alias[24] = {};
    char target[24] = {};
};

class ShaderManager {
public:
    static constexpr int kMaxAliases = 16;

    // Reads directory + fileName (a plain concatenation) and loads its
    // shaders; a null filter loads every one.
    static void LoadShaders(const char* fileName, const char* directory, const char* filter);
    // The same over a document already parsed, which the manager now owns;
    // name is for messages.
    static void LoadShaders(std::unique_ptr<XmlFile> document, const char* name, const char* directory,
                            const char* filter);
    // A resource document's SHADER elements, all compiled at once; the
    // document stays the caller's.
    static void LoadResourceShaders(const XmlFile& document, const char* name, const char* directory,
                                    const char* filter);

    static void GenerateIds();
    static Shader* ResolveShaderRef(const char* name);
    // The instance of a texture-parameterised definition for these texture
    // names (one per pass across the stages; an empty one matches any) and
    // group, made on first request.
    static Shader* ObtainShader(const char* name, const char* directory, const std::vector<std::string>& textures,
                                int group);
    // Reads a SHADER_REF element; true when its last stage names textures
    // (ObtainShader then, else ResolveShaderRef). document is for messages.
    static bool ReadShaderRef(const XmlNode* element, const char* defaultTexture, std::string* name,
                              std::vector<std::string>* textures, int* group, const char* document);
    static uint16_t GetShaderResourceKind(const char* name);
    static bool IsTwoRgbaShader(const char* name);
    // Whether a loaded document defines the name (or its alias's target) as
    // a texture-parameterised shader.
    static bool IsDefinition(const char* name);
    // One level of aliases: a target is not looked up again.
    static const char* ResolveAlias(const char* name);

    static void ReleaseDocuments();
    static void ReleaseShaders();

    static const std::vector<Shader*>& Shaders() { return ms_shaders; }
    static int ShaderCount() { return ms_shaderCount; }
    static int DefinitionCount() { return static_cast<int>(ms_definitions.size()); }
    static int AliasCount() { return ms_aliasCount; }
    static int DocumentCount() { return static_cast<int>(ms_documents.size()); }
    static uint16_t LoadCounter() { return ms_loadCounter; }
    // "N shaders, D definitions, A aliases, K open documents", for logs.
    static std::string Summary();

private:
    static void LoadElements(const XmlNode* root, const char* name, const char* directory, const char* filter,
                             bool definitions);
    static Shader* Build(const XmlNode* element, const char* document, const char* directory, uint16_t number,
                         const std::vector<std::string>* textures, int group, int instance);

    static inline std::vector<Shader*> ms_shaders;
    static inline std::vector<std::unique_ptr<XmlFile>> ms_documents;
    static inline std::vector<std::unique_ptr<ShaderDefinition>> ms_definitions;
    static inline ShaderAlias ms_aliases[kMaxAliases];
    static inline int ms_aliasCount = 0;
    static inline uint16_t ms_loadCounter = 0;
    static inline int ms_shaderCount = 0;
};
