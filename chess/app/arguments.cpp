/*
 * Splits each argument once, at its first "=", and appends it to one vector; lookups scan that
 * vector from the front, so the earliest of several equal keys answers.
 */
#include "chess/app/arguments.h"

#include "chess/app/text_util.h"

namespace trvChess {

clsArguments::clsArguments(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i])
            Add(argv[i]);
}

void clsArguments::Add(std::string_view argument) {
    // Later "=" signs stay in the value: "a=b=c" gives the key "a" and the value "b=c".
    size_t eq = argument.find('=');
    if (eq == std::string_view::npos)
        m_nodes.emplace_back(std::string(argument), std::string());
    else
        m_nodes.emplace_back(std::string(argument.substr(0, eq)), std::string(argument.substr(eq + 1)));
}

std::string clsArguments::Value(std::string_view key) const {
    for (const auto& node : m_nodes)
        if (apptext::EqualsNoCase(node.first, key))
            return node.second;
    // "-load" gives the same empty text, so Has is needed to tell it from an absent key.
    return std::string();
}

bool clsArguments::Has(std::string_view key) const {
    for (const auto& node : m_nodes)
        if (apptext::EqualsNoCase(node.first, key))
            return true;
    return false;
}

}  // namespace trvChess
