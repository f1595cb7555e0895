#pragma once

// The physics works in SI units; users think of films in ng/cm², nm and g/cm³. These
// factors are the only places where the two meet, so a conversion is never done twice
// with two different factors.
namespace PhysicalUnits {
// 1 ng/cm² = 1e-12 kg / 1e-4 m².
inline constexpr double kg_per_m2_per_ng_per_cm2 = 1e-8;
// 1 g/cm³ = 1e-3 kg / 1e-6 m³.
inline constexpr double kg_per_m3_per_g_per_cm3 = 1e3;
inline constexpr double m_per_nm = 1e-9;
}  // namespace PhysicalUnits
