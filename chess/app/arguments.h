// The command line as a list of key and value pairs.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trvChess {

// One node per argument, in argument order: the key is the text before the
// first "=", the value the text after it ("-load" gives an empty value, "=x"
// an empty key).  A repeated key gives a second node.
class clsArguments {
public:
    clsArguments() = default;
    clsArguments(int argc, const char* const* argv);  // skips argv[0]

    void Add(std::string_view argument);
    // Value of the first node with the key (ignoring case); empty when absent.
    std::string Value(std::string_view key) const;
    bool Has(std::string_view key) const;

    size_t Count() const { return m_nodes.size(); }
    const std::pair<std::string, std::string>& Node(size_t i) const { return m_nodes[i]; }

private:
    std::vector<std::pair<std::string, std::string>> m_nodes;
};

}  // namespace trvChess
