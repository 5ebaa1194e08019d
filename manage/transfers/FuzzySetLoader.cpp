// The fuzzy-set document: the root's children are the variables (attributes
// "minimum" and "maximum"), their children the sets (attributes "type" and
// "name", points with attribute "x").
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "manage/transfers/FuzzyLogic.h"

// Turns a fuzzy-set document into variables and sets held by a module. The path overload opens the
// document and hands its root to the other one, which walks the variables and, inside each, its
// sets. A variable's range is checked before the variable is made; each set is adopted by the
// module, named and then linked into its variable. Numbers that cannot be read become 0, while a
// missing attribute or point ends the load through FatalErrorf.
float ParseFuzzyNumber(const char* text) {
    if (text == nullptr) return 0.0f;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
    // from_chars takes a leading minus but no plus, so the plus is stepped over here.
    if (*text == '+') ++text;
    float value = 0.0f;
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, value, std::chars_format::general);
    // Only the error code counts: "12abc" reads 12, and a number too large for a float reads 0.
    return result.ec == std::errc() ? value : 0.0f;
}

namespace {

// A variable's bounds stay below this in size.
constexpr float kFuzzyBoundLimit = 16777216.0f;

const char* RequiredText(const XmlNode* element, const char* attribute, const char* file, const char* set) {
    const XmlNode* node = element->GetAttribute(attribute);
    const char* text = node ? node->AttributeValue() : nullptr;
    if (text == nullptr)
        FatalErrorf("%s: attribute \"%s\" missing in <%s> (set %s)", file, attribute, element->NodeName(), set);
    return text;
}

float PointX(const XmlNode* point, const char* file, const char* set) {
    // Callers pass null for a child that isn't there, so a set with too few points ends here.
    if (point == nullptr) FatalErrorf("%s: set %s lacks a point", file, set);
    return ParseFuzzyNumber(RequiredText(point, "x", file, set));
}

}  // namespace

void LoadFuzzySets(FuzzyModule& module, const char* path) {
    XmlFile document(path);
    if (document.RootNode() == nullptr) FatalErrorf("%s: empty fuzzy-set document", path);
    LoadFuzzySets(module, document.RootNode(), path);
}

void LoadFuzzySets(FuzzyModule& module, const XmlNode* root, const char* file) {
    module.ClearVariables();
    int index = 0;
    for (XmlNode* v = root->FirstChild(); v != nullptr; v = v->NextSibling(), ++index) {
        char where[32];
        // Stands in for the set's name in messages until that name has been read.
        std::snprintf(where, sizeof where, "(variable %d)", index);
        const float minimum = ParseFuzzyNumber(RequiredText(v, "minimum", file, where));
        const float maximum = ParseFuzzyNumber(RequiredText(v, "maximum", file, where));
        // Below 2^24 a float still counts every whole step of the range.
        if (!(std::fabs(minimum) < kFuzzyBoundLimit && std::fabs(maximum) < kFuzzyBoundLimit))
            FatalErrorf("%s: variable %d's range %g to %g is not of finite numbers below 2^24", file, index,
                        double(minimum), double(maximum));
        FuzzyVariable* variable = module.AddVariable(minimum, maximum);
        for (XmlNode* s = v->FirstChild(); s != nullptr; s = s->NextSibling()) {
            const char* name = RequiredText(s, "name", file, where);
            const char* type = RequiredText(s, "type", file, name);
            FuzzyTerm* set = nullptr;
            if (std::strcmp(type, "Triangular") == 0) {
                auto triangle = std::make_unique<TriangularFuzzySet>();
                // One point gives only the peak; the feet need the neighbours and wait for
                // ShapeSets.
                triangle->SetPeakFromPoint(PointX(s->SelectSingleNode("POINT"), file, name));
                set = module.AdoptSet(std::move(triangle));
            } else if (std::strcmp(type, "IndependentTriangular") == 0) {
                const XmlNode* p0 = s->FirstChild();
                const XmlNode* p1 = p0 ? p0->NextSibling() : nullptr;
                const XmlNode* p2 = p1 ? p1->NextSibling() : nullptr;
                // The document gives left, peak, right, but SetShape takes the peak first: points
                // 10, 20, 40 become SetShape(20, 10, 40). A foot written as -1 is borrowed from
                // the neighbour on that side.
                const float left = PointX(p0, file, name), peak = PointX(p1, file, name), right = PointX(p2, file, name);
                auto triangle = std::make_unique<IndependentTriangularFuzzySet>();
                triangle->SetShape(peak, left, right);
                set = module.AdoptSet(std::move(triangle));
            } else if (std::strcmp(type, "Gaussian") == 0) {
                const XmlNode* p0 = s->FirstChild();
                const XmlNode* p1 = p0 ? p0->NextSibling() : nullptr;
                const float centre = PointX(p0, file, name), edge = PointX(p1, file, name);
                auto gaussian = std::make_unique<GaussianFuzzySet>();
                // The second point is a position, not a width: points 50 and 65 give a width of
                // 15.
                gaussian->SetCentreAndWidth(centre, edge - centre);
                set = module.AdoptSet(std::move(gaussian));
            } else {
                FatalErrorf("%s: set %s has type \"%s\", not Triangular, IndependentTriangular or Gaussian", file, name,
                            type);
            }
            set->SetName(name);
            // The variable only links the set, so the module must already own it.
            variable->AddSet(set);
        }
        // Runs after the variable's last set, because a foot may come from a set later in the
        // document.
        if (const FuzzyTerm* bad = variable->ShapeSets())
            FatalErrorf("%s: set %s of variable %d has a foot with no neighbour to take it from", file, bad->Name(),
                        index);
    }
}
