// A material: a shader name and named float properties that the shader reads. Copies are independent
// (a component's own instance of a shared material).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace kelvo::platform::ui {

class Material {
public:
    // The plain look; images without a material of their own draw with it.
    static constexpr std::string_view DefaultShader = "UI/Default";
    // Our relief look for the logo: "_Extrusion" (-1..1) sets a dark side off away from the light and drives
    // a glow; "_LightAngle" (degrees, 0 from the right, 90 from above) places the light.
    static constexpr std::string_view LogoReliefShader = "Kelvo/LogoRelief";

    explicit Material(std::string shaderName = std::string(DefaultShader), std::string name = "Material");
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& ShaderName() const { return shaderName_; }

    // Property ids, shared by all materials of the process.
    static int PropertyToID(std::string_view name);
    static const std::string& PropertyName(int id);

    // True for properties the shader declares and for those set on this material.
    bool HasProperty(std::string_view name) const;
    bool HasProperty(int id) const { return HasProperty(PropertyName(id)); }
    void SetFloat(std::string_view name, float value);
    void SetFloat(int id, float value) { SetFloat(PropertyName(id), value); }
    // The value set, else the shader's default, else 0.
    float GetFloat(std::string_view name) const;
    float GetFloat(int id) const { return GetFloat(PropertyName(id)); }

private:
    std::string shaderName_;
    std::string name_;
    std::map<std::string, float, std::less<>> floats_;
};

}  // namespace kelvo::platform::ui
