#pragma once
// What the hard- and soft-skinned mesh managers and models share: the
// managers' list of meshes by name (newest first) with the load type new
// meshes take, its removal rules (a mesh a model has bound is not removed by
// name), and the models' list of the meshes they combine. Mesh is
// HardSkinnedMesh or SoftSkinnedMesh: name, loadType, ownsData, image, refs.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "render/SkinnedMaterials.h"

template <class Mesh>
class SkinnedMeshRegistry {
public:
    std::vector<Mesh*> meshes;  // newest first
    FileSystem::LoadType current = FileSystem::LOAD_TYPE_0;

    Mesh* Reference(const char* name) const {
        for (Mesh* m : meshes)
            if (SameMeshName(m->name.c_str(), name)) return m;
        return nullptr;
    }
    // A new empty mesh at the front.
    Mesh* Add(const std::string& name, FileSystem::LoadType type, bool ownsData) {
        auto* mesh = new Mesh;
        mesh->name = name;
        mesh->loadType = type;
        mesh->ownsData = ownsData ? 1 : 0;
        meshes.insert(meshes.begin(), mesh);
        return mesh;
    }
    // The mesh of the name, or a new one of the current load type.
    Mesh* Obtain(const char* name, bool ownsData) {
        Mesh* mesh = Reference(name);
        return mesh != nullptr ? mesh : Add(name, current, ownsData);
    }
    void Remove(const char* name) {
        for (auto it = meshes.begin(); it != meshes.end(); ++it) {
            if (!SameMeshName((*it)->name.c_str(), name)) continue;
            if ((*it)->refs != 0) return;  // a model has bound it
            Mesh* mesh = *it;
            meshes.erase(it);
            Destroy(mesh);
            return;
        }
    }
    void RemoveType(FileSystem::LoadType type) {
        for (auto it = meshes.begin(); it != meshes.end();) {
            if ((*it)->loadType != type) {
                ++it;
                continue;
            }
            Mesh* mesh = *it;
            it = meshes.erase(it);
            Destroy(mesh);
        }
    }
    FileSystem::LoadType Use(FileSystem::LoadType type) {
        const FileSystem::LoadType previous = current;
        current = type;
        return previous;
    }

private:
    static void Destroy(Mesh* mesh) {
        if (mesh->ownsData && mesh->image != nullptr) Free(const_cast<uint8_t*>(mesh->image));
        delete mesh;
    }
};

// A model's meshes, newest first, each bound (counted in the mesh's refs)
// once the model is initialised.
template <class Mesh>
struct SkinnedMeshNode {
    Mesh* mesh;
    uint32_t bound;
};

template <class Mesh>
void AddMeshNode(std::vector<SkinnedMeshNode<Mesh>>& nodes, Mesh* mesh) {
    nodes.insert(nodes.begin(), SkinnedMeshNode<Mesh>{mesh, 0});
}

// Takes the node of the path's mesh out of the list, unbinding it; null
// when the model has no such mesh.
template <class Mesh>
Mesh* TakeMeshNode(std::vector<SkinnedMeshNode<Mesh>>& nodes, const char* path) {
    const std::string name = SkinnedMeshBaseName(path);
    auto it = std::find_if(nodes.begin(), nodes.end(),
                           [&](const SkinnedMeshNode<Mesh>& n) { return SameMeshName(n.mesh->name.c_str(), name.c_str()); });
    if (it == nodes.end()) return nullptr;
    Mesh* mesh = it->mesh;
    if (it->bound && mesh->refs > 0) --mesh->refs;
    nodes.erase(it);
    return mesh;
}

template <class Mesh>
void UnbindMeshNodes(const std::vector<SkinnedMeshNode<Mesh>>& nodes) {
    for (const SkinnedMeshNode<Mesh>& n : nodes)
        if (n.bound && n.mesh->refs > 0) --n.mesh->refs;
}

// Initialising: every node not yet bound is bound and its mesh handed to
// `parts`; then materials left without parts go, the others are handed to
// `kept`.
template <class Mesh, class Material, class Parts, class Kept>
void BindMeshNodes(std::vector<SkinnedMeshNode<Mesh>>& nodes, std::vector<Material*>& materials, Parts parts,
                   Kept kept) {
    for (SkinnedMeshNode<Mesh>& n : nodes) {
        if (n.bound) continue;
        n.bound = 1;
        ++n.mesh->refs;
        parts(*n.mesh);
    }
    for (auto it = materials.begin(); it != materials.end();) {
        if ((*it)->parts.empty()) {
            delete *it;
            it = materials.erase(it);
        } else {
            kept(**it);
            ++it;
        }
    }
}
