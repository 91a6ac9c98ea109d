// The udev rules for FTDI adapters against the product table the Linux FTDI layer opens: the
// installed rule names exactly those products and gives them to the seat's user only; the
// opt-in group rule names the same products and keeps others out.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "link/posix/ftdi_products.h"

namespace {

// One rule line: "KEY" or "KEY{ATTR}" with its operator, to its value.
using Rule = std::multimap<std::string, std::string>;

std::vector<Rule> readRules(const std::string& fileName) {
    const std::string path = std::string(ZR8_SOURCE_DIR) + "/link/posix/" + fileName;
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::vector<Rule> rules;
    const std::regex pair(
        R"re(\s*([A-Z_]+(\{[^}]*\})?)\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*(,|$))re");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        Rule rule;
        std::size_t consumed = 0;
        for (std::sregex_iterator it(line.begin(), line.end(), pair), end; it != end; ++it) {
            EXPECT_EQ(static_cast<std::size_t>(it->position()), consumed) << "not a rule: " << line;
            consumed = static_cast<std::size_t>(it->position() + it->length());
            rule.emplace((*it)[1].str() + (*it)[3].str(), (*it)[4].str());
        }
        EXPECT_EQ(consumed, line.size()) << "not a rule: " << line;
        rules.push_back(rule);
    }
    return rules;
}

std::string only(const Rule& rule, const std::string& key) {
    EXPECT_EQ(rule.count(key), 1u) << key;
    const auto found = rule.find(key);
    return found != rule.end() ? found->second : std::string();
}

std::set<std::string> productsOfTheCode() {
    std::set<std::string> products;
    for (const FtdiProduct& product : kFtdiProducts) {
        char text[10];
        std::snprintf(text, sizeof text, "%04x:%04x", product.vendor, product.product);
        products.insert(text);
    }
    return products;
}

// Every rule matches one USB device (not an interface) by vendor and product; returns the
// products matched.
std::set<std::string> productsOf(const std::vector<Rule>& rules) {
    std::set<std::string> products;
    for (const Rule& rule : rules) {
        EXPECT_EQ(only(rule, "SUBSYSTEM=="), "usb");
        EXPECT_EQ(only(rule, "ENV{DEVTYPE}=="), "usb_device");
        products.insert(only(rule, "ATTRS{idVendor}==") + ":" + only(rule, "ATTRS{idProduct}=="));
    }
    return products;
}

TEST(UdevRules, TheInstalledRuleGivesTheSeatsUserExactlyTheProductsTheCodeOpens) {
    const std::vector<Rule> rules = readRules("60-zr8-ftdi.rules");
    ASSERT_FALSE(rules.empty());
    EXPECT_EQ(productsOf(rules), productsOfTheCode());
    for (const Rule& rule : rules) {
        EXPECT_EQ(only(rule, "TAG+="), "uaccess");
        // Nothing for a group or for everyone: only the seat's user, through uaccess.
        for (const char* grant :
             {"MODE=", "MODE:=", "GROUP=", "GROUP:=", "OWNER=", "OWNER:=", "RUN+=", "RUN="}) {
            EXPECT_EQ(rule.count(grant), 0u) << grant;
        }
        EXPECT_EQ(rule.size(), 5u) << "a match or assignment more than these";
    }
}

TEST(UdevRules, TheOptInGroupRuleCoversTheSameProductsForPlugdevAlone) {
    const std::vector<Rule> rules = readRules("61-zr8-ftdi-plugdev.rules");
    ASSERT_FALSE(rules.empty());
    EXPECT_EQ(productsOf(rules), productsOfTheCode());
    for (const Rule& rule : rules) {
        EXPECT_EQ(only(rule, "GROUP="), "plugdev");
        EXPECT_EQ(only(rule, "MODE="), "0660");  // nothing for others
        EXPECT_EQ(rule.size(), 6u) << "a match or assignment more than these";
    }
}

}  // namespace
