#pragma once

#include <string>
#include <utility>

namespace json {

// A leaf value of a document, usable wherever its plain type is.
template <typename DataTypeT>
class TrivialType_T {
public:
    TrivialType_T(DataTypeT value = DataTypeT()) : m_tValue(std::move(value)) {}

    operator DataTypeT&() { return m_tValue; }
    operator const DataTypeT&() const { return m_tValue; }

    DataTypeT& Value() { return m_tValue; }
    const DataTypeT& Value() const { return m_tValue; }

private:
    DataTypeT m_tValue;
};

using Number = TrivialType_T<double>;
using Boolean = TrivialType_T<bool>;
// The bytes between the quotes with escapes resolved; no character-set conversion.
using String = TrivialType_T<std::string>;

}  // namespace json
