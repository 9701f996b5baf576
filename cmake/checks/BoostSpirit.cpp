// Builds with the warnings of our own code: a list of "index:value" pairs, as a look-up table
// text holds them.
#include <boost/fusion/include/std_pair.hpp>
#include <boost/spirit/home/x3.hpp>

#include <string>
#include <utility>
#include <vector>

namespace tbcheck {

bool ParsePairs(const std::string& aText, std::vector<std::pair<unsigned, unsigned>>& aPairs) {
  namespace x3 = boost::spirit::x3;
  auto lBegin = aText.begin();
  const auto lPair = x3::uint_ >> ':' >> x3::uint_;
  const bool lParsed = x3::phrase_parse(lBegin, aText.end(), lPair % ',', x3::space, aPairs);
  return lParsed && lBegin == aText.end();
}

}  // namespace tbcheck
