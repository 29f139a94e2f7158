// The variant that a field hands out for one of its values: the variant
// class of the field's type, set from the matching getter; null for char,
// short and float.
#pragma once

#include <cstdint>
#include <type_traits>

#include "orvalle/fields/clsfield.h"

namespace orvalle {

template <class T>
clsVariant* NewVariantFrom(const clsField& field, int index) {
    if constexpr (std::is_same_v<T, int>) {
        return new torvbase::clsVariantInt(field.AsInt(index));
    } else if constexpr (std::is_same_v<T, bool>) {
        return new torvbase::clsVariantBool(field.AsBool(index));
    } else if constexpr (std::is_same_v<T, uint64_t>) {
        return new torvbase::clsVariantUInt64(field.AsUInt64(index));
    } else if constexpr (std::is_same_v<T, double>) {
        return new torvbase::clsVariantDouble(field.AsDouble(index));
    } else if constexpr (std::is_same_v<T, clsCurrency>) {
        return new torvbase::clsVariantCurrency(field.AsCurrency(index));
    } else if constexpr (std::is_same_v<T, clsDateTime>) {
        return new torvbase::clsVariantDateTime(field.AsDateTime(index));
    } else if constexpr (std::is_same_v<T, clsString>) {
        return new torvbase::clsVariantString(field.AsText(index));
    } else {
        return nullptr;
    }
}

}  // namespace orvalle
