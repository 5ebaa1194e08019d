/*
 * Turns the SHADER elements of XML documents into compiled shaders and finds them by name. Loading
 * makes each accepted element an alias, a texture-parameterised definition kept for later, or a
 * shader built at once; ObtainShader then reuses or builds instances of a definition for given
 * textures. Definitions point into the documents LoadShaders keeps, so they last only until
 * ReleaseDocuments. Compilation passes one shared register state through a shader's stages, and it
 * is reset before each shader. GenerateIds numbers the shaders present when it is called.
 */
#include "render/ShaderManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "gfx/TexManager.h"
#include "gfx/Texture.h"

namespace {

// Accepts a null element, so look-ups can be chained: the child of a missing TEXTURE is simply
// null.
const XmlNode* Child(const XmlNode* e, const char* name) { return e ? e->SelectSingleNode(name) : nullptr; }

bool Named(const XmlNode* n, const char* name) { return std::strcmp(n->NodeName(), name) == 0; }

// The stages of a SHADER (or SHADER_REF): its RENDER_STAGE children, or the
// element itself when it has none.
std::vector<const XmlNode*> Stages(const XmlNode* element) {
    std::vector<const XmlNode*> stages;
    for (const XmlNode* n = element->FirstChild(); n != nullptr; n = n->NextSibling())
        if (Named(n, "RENDER_STAGE")) stages.push_back(n);
    // Keeps the result from being empty, which is why Build can read the last stage without a
    // check.
    if (stages.empty()) stages.push_back(element);
    return stages;
}

std::vector<const XmlNode*> Children(const XmlNode* element, const char* name) {
    std::vector<const XmlNode*> out;
    for (const XmlNode* n = element->FirstChild(); n != nullptr; n = n->NextSibling())
        if (Named(n, name)) out.push_back(n);
    return out;
}

// One symbolic texture in any pass of any stage is enough.
bool IsTextureParameterised(const XmlNode* shader) {
    for (const XmlNode* stage : Stages(shader))
        for (const XmlNode* pass : Children(stage, "RENDER_PASS"))
            if (Child(Child(pass, "TEXTURE"), "SYMBOLIC_FILE") != nullptr) return true;
    return false;
}

int CountPasses(const XmlNode* shader) {
    int n = 0;
    for (const XmlNode* stage : Stages(shader)) n += static_cast<int>(Children(stage, "RENDER_PASS").size());
    return n;
}

bool Accepted(const XmlNode* filterLoad, const char* filter) {
    // No filter accepts everything, even a FILTER_LOAD without FILTER children; with a filter,
    // such an element is refused.
    if (filter == nullptr) return true;
    for (const XmlNode* f : Children(filterLoad, "FILTER"))
        if (std::strcmp(f->NodeValue(), "AlwaysLoad") == 0 || std::strcmp(f->NodeValue(), filter) == 0) return true;
    return false;
}

// Translucency class in the draw order: opaque, then fully transparent
// texels (alpha tested), then blended ones.
int TranslucencyClass(const Shader* s) {
    // Tested first, so a shader with both flags set counts as blended.
    if (s->translucency & kShaderSemiTrans) return 2;
    if (s->translucency & kShaderFullyTrans) return 1;
    return 0;
}

bool Textured(const Shader* s) {
    // Only the first pass of the first stage decides; a texture in a later pass does not count.
    const ShaderStage* first = s->stages.empty() ? nullptr : s->stages.front().get();
    return first != nullptr && !first->passes.empty() && first->passes.front()->texture != nullptr;
}

}  // namespace

// ---------------------------------------------------------------- Shader

Shader::~Shader() = default;

ShaderPass* Shader::PassAt(int k) const {
    if (k < 0) return nullptr;
    for (const auto& stage : stages) {
        // k shrinks by each stage passed over: with stages of 2 and 3 passes, k = 3 becomes 1 in
        // the second stage, its second pass. Restore passes are not counted.
        if (k < static_cast<int>(stage->passes.size())) return stage->passes[k].get();
        k -= static_cast<int>(stage->passes.size());
    }
    return nullptr;
}

int Shader::PassCount() const {
    int n = 0;
    for (const auto& stage : stages) n += static_cast<int>(stage->passes.size());
    return n;
}

// ---------------------------------------------------------------- loading

void ShaderManager::LoadShaders(const char* fileName, const char* directory, const char* filter) {
    const std::string path = std::string(directory) + fileName;
    auto document = std::make_unique<XmlFile>();
    document->Load(path.c_str());
    LoadShaders(std::move(document), path.c_str(), directory, filter);
}

void ShaderManager::LoadShaders(std::unique_ptr<XmlFile> document, const char* name, const char* directory,
                                const char* filter) {
    const XmlNode* root = document->RootNode();
    // Kept for the manager's use because definitions hold node pointers into the document. Moving
    // the pointer leaves the nodes where they are, so root stays valid.
    ms_documents.push_back(std::move(document));
    if (root == nullptr) FatalErrorf("%s: the shader document is empty", name);
    LoadElements(root, name, directory, filter, true);
}

void ShaderManager::LoadResourceShaders(const XmlFile& document, const char* name, const char* directory,
                                        const char* filter) {
    // The caller keeps this document, so no definition may point into it: passing false builds
    // even a texture-parameterised shader at once. An empty document is accepted here.
    if (document.RootNode() != nullptr) LoadElements(document.RootNode(), name, directory, filter, false);
}

void ShaderManager::LoadElements(const XmlNode* root, const char* name, const char* directory, const char* filter,
                                 bool definitions) {
    for (const XmlNode* e = root->FirstChild(); e != nullptr; e = e->NextSibling()) {
        if (!Named(e, "SHADER")) continue;
        const XmlNode* label = Child(e, "PLABEL");
        // Aliases are handled before FILTER_LOAD is looked at, so they are registered whatever the
        // filter.
        if (const XmlNode* target = Child(e, "ALIAS_SHADER")) {
            if (label == nullptr) FatalErrorf("%s: an alias of %s has no PLABEL", name, target->NodeValue());
            const char* alias = label->NodeValue();
            // The comparison is >= because each array must also hold the terminating zero; a name
            // that passes is copied below uncut.
            if (std::strlen(alias) >= sizeof ShaderAlias::alias || std::strlen(target->NodeValue()) >= sizeof ShaderAlias::target)
                FatalErrorf("%s: alias %s of %s: names are at most %zu characters", name, alias, target->NodeValue(),
                            sizeof ShaderAlias::alias - 1);
            if (ms_aliasCount == kMaxAliases)
                FatalErrorf("%s: alias %s: more than %d aliases", name, alias, kMaxAliases);
            ShaderAlias& a = ms_aliases[ms_aliasCount++];
            std::snprintf(a.alias, sizeof a.alias, "%s", alias);
            std::snprintf(a.target, sizeof a.target, "%s", target->NodeValue());
            continue;
        }
        if (label == nullptr) FatalErrorf("%s: a SHADER has no PLABEL", name);
        const XmlNode* filterLoad = Child(e, "FILTER_LOAD");
        if (filterLoad == nullptr) FatalErrorf("%s: shader %s has no FILTER_LOAD", name, label->NodeValue());
        if (!Accepted(filterLoad, filter)) continue;
        if (definitions && IsTextureParameterised(e)) {
            auto d = std::make_unique<ShaderDefinition>();
            if (std::strlen(label->NodeValue()) >= sizeof d->name)
                FatalErrorf("%s: shader %s: a texture-parameterised shader's name is at most %zu characters", name,
                            label->NodeValue(), sizeof d->name - 1);
            std::snprintf(d->name, sizeof d->name, "%s", label->NodeValue());
            d->element = e;
            // Definitions and directly built shaders draw on the same counter, so numbers follow
            // loading order. Aliases and filtered-out shaders take none.
            d->number = ms_loadCounter++;
            d->document = name;
            ms_definitions.push_back(std::move(d));
            continue;
        }
        // Changes left by the previous shader would otherwise leak into this one's passes and
        // restore passes.
        ShaderRegisterState::Shared().Reset();
        ms_shaders.push_back(Build(e, name, directory, ms_loadCounter, nullptr, 0, 0));
        ++ms_loadCounter;
    }
}

// Compiles every stage in order, then derives the values that need the finished passes. The caller
// must have reset the shared register state and takes ownership of the result; both callers store
// it in ms_shaders, which ReleaseShaders deletes.
Shader* ShaderManager::Build(const XmlNode* element, const char* document, const char* directory, uint16_t number,
                             const std::vector<std::string>* textures, int group, int instance) {
    ShaderRegisterState& state = ShaderRegisterState::Shared();
    auto shader = std::make_unique<Shader>();
    const char* label = Child(element, "PLABEL")->NodeValue();
    if (textures != nullptr) {
        char prefix[16];
        // Instance 2 of "Glass" is named "Ti2_Glass", so instances have distinct names and a
        // look-up by the plain label does not find them. Sixteen bytes are enough for the longest
        // int.
        std::snprintf(prefix, sizeof prefix, "Ti%d_", instance);
        shader->name = std::string(prefix) + label;
    } else {
        shader->name = label;
    }
    shader->number = number;
    shader->document = document;
    // Counts passes across all stages, to match the flat texture list, while p restarts at 1 in
    // each stage. A missing or empty texture name is handed to Compile as null.
    size_t k = 0;
    const XmlNode* firstPassElement = nullptr;
    for (const XmlNode* stageElement : Stages(element)) {
        auto stage = std::make_unique<ShaderStage>();
        const std::vector<const XmlNode*> passes = Children(stageElement, "RENDER_PASS");
        if (passes.empty()) FatalErrorf("%s: shader %s: a stage has no RENDER_PASS", document, label);
        int p = 1;
        for (const XmlNode* passElement : passes) {
            const char* texture = nullptr;
            if (textures != nullptr && k < textures->size() && !(*textures)[k].empty()) texture = (*textures)[k].c_str();
            stage->passes.emplace_back(ShaderPass::Compile(shader.get(), passElement, directory, state, p, texture));
            ++p;
            ++k;
        }
        // Pass 1 is drawn again after the last: it also puts back what the
        // last pass changed.
        if (passes.size() >= 2) {
            // The second compile works on a copy, so state still describes the registers after the
            // last pass when the restore pass is made from it. The first compile of pass 1 was
            // still needed, as the later passes build on its state.
            ShaderRegisterState copy(state);
            // k already points past this stage: for stages of 2 and 3 passes it is 5 at the end of
            // the second, so that stage's first texture is number 2.
            const size_t first = k - passes.size();
            const char* texture = nullptr;
            if (textures != nullptr && first < textures->size() && !(*textures)[first].empty())
                texture = (*textures)[first].c_str();
            stage->passes[0].reset(ShaderPass::Compile(shader.get(), passes[0], directory, copy, 1, texture));
        }
        // The restore pass is numbered after the stage's last one, 4 for a stage of three passes.
        if (!state.IsClean())
            stage->restorePass.reset(
                ShaderPass::CompileRestore(shader.get(), state, static_cast<int>(passes.size()) + 1));
        firstPassElement = passes[0];
        shader->stages.push_back(std::move(stage));
    }
    const XmlNode* groupNode = Child(element, "GROUP");
    // A GROUP in the document takes precedence over the group passed in.
    shader->group = static_cast<int16_t>(groupNode ? groupNode->NodeIntValue() : group);
    // Both arguments describe the same pass, the first of the last stage, because the loop leaves
    // firstPassElement there.
    shader->translucency = ShaderPass::ReadTranslucency(*shader->stages.back()->passes.front(), firstPassElement);
    const XmlNode* kind = Child(element, "GFX_RESOURCE");
    shader->resourceKind = kind ? ShaderResourceKindIndex(kind->NodeValue()) : 0;
    for (const auto& stage : shader->stages) {
        // Done once the stages are complete, since pass 1 may have been replaced by its second
        // compile.
        for (const auto& pass : stage->passes) pass->needsTestState = ShaderPass::NeedsTestState(*pass);
        if (stage->restorePass) stage->restorePass->needsTestState = ShaderPass::NeedsTestState(*stage->restorePass);
    }
    shader->currentStage = shader->stages.size() - 1;
    return shader.release();
}

// ---------------------------------------------------------------- look-ups

const char* ShaderManager::ResolveAlias(const char* name) {
    // Resolves one step only: if B is an alias of C, an alias A of B gives "B". The first of
    // several equal aliases wins. The result points into the alias table or is the argument
    // itself, so it is not a lasting copy.
    for (int i = 0; i < ms_aliasCount; ++i)
        if (std::strcmp(name, ms_aliases[i].alias) == 0) return ms_aliases[i].target;
    return name;
}

Shader* ShaderManager::ResolveShaderRef(const char* name) {
    const char* resolved = ResolveAlias(name);
    for (Shader* s : ms_shaders)
        if (s->name == resolved) return s;
    return nullptr;
}

Shader* ShaderManager::ObtainShader(const char* name, const char* directory, const std::vector<std::string>& textures,
                                    int group) {
    const char* resolved = ResolveAlias(name);
    ShaderDefinition* def = nullptr;
    // The search runs to the end, so the last definition of that name is the one used.
    for (const auto& d : ms_definitions)
        if (std::strcmp(d->name, resolved) == 0) def = d.get();
    if (def == nullptr) FatalErrorf("Shader %s is no texture-parameterised shader of the loaded documents", resolved);
    const int passes = CountPasses(def->element);
    // Spare names are allowed and ignored; too few would leave passes without their texture.
    if (static_cast<int>(textures.size()) < passes)
        FatalErrorf("%s: shader %s has %d passes but %zu texture names were given", def->document.c_str(), def->name,
                    passes, textures.size());
    for (Shader* s : def->instances) {
        if (s->group != group) continue;
        s->currentStage = 0;
        bool match = true;
        for (int i = 0; i < passes && match; ++i) {
            const ShaderPass* pass = s->PassAt(i);
            // A position is compared only when a name was asked for and the instance's pass has a
            // texture; otherwise it does not prevent a match.
            if (textures[i].empty() || pass == nullptr || pass->texture == nullptr) continue;
            const char* have = pass->texture->Name();
            if (textures[i] == have) continue;
            // Different names still match when they lead to the same texture id. A negative id is
            // no match and ends the comparison.
            const int a = TexManager::GetTexId(textures[i].c_str());
            match = a >= 0 && a == TexManager::GetTexId(have);
        }
        if (match) return s;
    }
    ShaderRegisterState::Shared().Reset();
    // Every instance carries its definition's number; the instance counter in its name tells them
    // apart.
    Shader* s = Build(def->element, def->document.c_str(), directory, def->number, &textures, group, def->nextInstance);
    ++def->nextInstance;
    def->instances.push_back(s);
    ms_shaders.push_back(s);
    return s;
}

bool ShaderManager::ReadShaderRef(const XmlNode* element, const char* defaultTexture, std::string* name,
                                  std::vector<std::string>* textures, int* group, const char* document) {
    const XmlNode* shaderName = Child(element, "SHADER_NAME");
    if (shaderName == nullptr) FatalErrorf("%s: a SHADER_REF has no SHADER_NAME", document);
    *name = shaderName->NodeValue();
    if (group != nullptr) {
        const XmlNode* g = Child(element, "SHADER_GROUP");
        *group = g ? g->NodeIntValue() : 0;
    }
    textures->clear();
    bool lastHasTextures = false;
    // The list runs flat across the stages, one item per TEX_REF, in the order Build uses for
    // passes. "None" therefore adds an empty name instead of being skipped, which would shift the
    // later textures.
    for (const XmlNode* stage : Stages(element)) {
        const std::vector<const XmlNode*> refs = Children(stage, "TEX_REF");
        for (const XmlNode* ref : refs) {
            const XmlNode* file = Child(ref, "FILENAME");
            const char* text = file ? file->NodeValue() : "";
            if (std::strcmp(text, "Default") == 0)
                textures->emplace_back(defaultTexture ? defaultTexture : "");
            else if (std::strcmp(text, "None") == 0)
                textures->emplace_back();
            else
                textures->emplace_back(text);
        }
        // Overwritten for each stage, so the result tells only whether the last one had a TEX_REF.
        lastHasTextures = !refs.empty();
    }
    return lastHasTextures;
}

uint16_t ShaderManager::GetShaderResourceKind(const char* name) {
    const char* resolved = ResolveAlias(name);
    for (const auto& d : ms_definitions)
        if (std::strcmp(d->name, resolved) == 0) {
            // Read from the element, since a definition may have no instance yet and its instances
            // have prefixed names.
            const XmlNode* kind = Child(d->element, "GFX_RESOURCE");
            return kind ? ShaderResourceKindIndex(kind->NodeValue()) : 0;
        }
    for (const Shader* s : ms_shaders)
        if (s->name == resolved) return s->resourceKind;
    // Nothing is returned after this call: the function relies on FatalErrorf not coming back.
    FatalErrorf("Shader %s is not loaded: no renderer kind for it", resolved);
}

std::string ShaderManager::Summary() {
    char text[128];
    std::snprintf(text, sizeof text, "%zu shaders, %d definitions, %d aliases, %d open documents", ms_shaders.size(),
                  DefinitionCount(), ms_aliasCount, DocumentCount());
    return text;
}

// Looks for the marker anywhere in the name as given; aliases are not resolved.
bool ShaderManager::IsTwoRgbaShader(const char* name) { return std::strstr(name, "_2RGBA") != nullptr; }

bool ShaderManager::IsDefinition(const char* name) {
    const char* resolved = ResolveAlias(name);
    for (const auto& d : ms_definitions)
        if (std::strcmp(d->name, resolved) == 0) return true;
    return false;
}

// ---------------------------------------------------------------- ids and release

void ShaderManager::GenerateIds() {
    ms_shaderCount = static_cast<int>(ms_shaders.size());
    // Sorting a copy leaves ms_shaders in building order, which decides which shader
    // ResolveShaderRef finds first.
    std::vector<Shader*> order(ms_shaders);
    // Stable throughout: the draw order depends on the documents alone.
    std::stable_sort(order.begin(), order.end(), [](const Shader* a, const Shader* b) { return a->group < b->group; });
    for (auto run = order.begin(); run != order.end();) {
        auto end = std::find_if(run, order.end(), [&](const Shader* s) { return s->group != (*run)->group; });
        // Within a group, untextured shaders come first, and each half is then ordered by
        // translucency class. Loaded as textured blended, untextured opaque, textured opaque,
        // three shaders of group 0 get the ids 2, 0 and 1.
        auto textured = std::stable_partition(run, end, [](const Shader* s) { return !Textured(s); });
        auto byClass = [](const Shader* a, const Shader* b) { return TranslucencyClass(a) < TranslucencyClass(b); };
        std::stable_sort(run, textured, byClass);
        std::stable_sort(textured, end, byClass);
        run = end;
    }
    for (size_t i = 0; i < order.size(); ++i) order[i]->sortId = static_cast<int16_t>(i);
}

void ShaderManager::ReleaseDocuments() {
    // Definitions go before the documents their element pointers lead into. Shaders already built
    // remain, but aliases stop resolving and ObtainShader finds no definition any more.
    ms_definitions.clear();
    ms_documents.clear();
    ms_aliasCount = 0;
}

void ShaderManager::ReleaseShaders() {
    // The instance lists hold the same pointers that are deleted next. The definitions themselves
    // stay, so ObtainShader can build new instances.
    for (const auto& d : ms_definitions) d->instances.clear();
    for (Shader* s : ms_shaders) delete s;
    ms_shaders.clear();
    ms_shaderCount = 0;
}
