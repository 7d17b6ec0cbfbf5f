// Material properties and the shaders' declared defaults.
#include "platform/ui/material.h"

#include <mutex>
#include <vector>

namespace kelvo::platform::ui {

namespace {
// Stores float properties by name for each material, with a process-wide registry that turns names
// into integer ids and back. Reads fall through from the material's own values to the table of its
// shader. The registry is shared and guarded by its mutex, while a material's values take no lock.
struct PropertyRegistry {
    std::mutex mutex;
    std::map<std::string, int, std::less<>> ids;
    std::vector<std::string> names{""};
};

PropertyRegistry& Registry() {
    static PropertyRegistry registry;
    return registry;
}

// What each shader declares, with its defaults.
const std::map<std::string, float, std::less<>>& ShaderDefaults(std::string_view shader) {
    // The tables are built once and returned by reference; a shader not listed gets the empty one.
    static const std::map<std::string, float, std::less<>> none;
    static const std::map<std::string, float, std::less<>> logo{{"_Extrusion", 0.0f}, {"_LightAngle", 135.0f}};
    static const std::map<std::string, float, std::less<>> panel{{"_IsVertical", 0.0f}};
    if (shader == Material::LogoReliefShader) return logo;
    if (shader == "Kelvo/SidePanel") return panel;
    return none;
}
}  // namespace

Material::Material(std::string shaderName, std::string name) : shaderName_(std::move(shaderName)), name_(std::move(name)) {}

int Material::PropertyToID(std::string_view name) {
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    if (auto it = r.ids.find(name); it != r.ids.end()) return it->second;
    // The list starts with one entry, so the first id handed out is 1 and each id is its name's
    // index.
    int id = static_cast<int>(r.names.size());
    r.names.emplace_back(name);
    r.ids.emplace(std::string(name), id);
    return id;
}

const std::string& Material::PropertyName(int id) {
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    if (id <= 0 || static_cast<size_t>(id) >= r.names.size()) return r.names.front();
    return r.names[static_cast<size_t>(id)];
}

bool Material::HasProperty(std::string_view name) const {
    return floats_.count(name) > 0 || ShaderDefaults(shaderName_).count(name) > 0;
}

void Material::SetFloat(std::string_view name, float value) {
    if (name.empty()) return;
    floats_[std::string(name)] = value;
}

float Material::GetFloat(std::string_view name) const {
    // With the logo shader, "_LightAngle" reads 135 until SetFloat stores another value, even 0.
    if (auto it = floats_.find(name); it != floats_.end()) return it->second;
    const auto& defaults = ShaderDefaults(shaderName_);
    if (auto it = defaults.find(name); it != defaults.end()) return it->second;
    return 0.0f;
}

}  // namespace kelvo::platform::ui
