// The fake CMS's query language: the subset the client library sends, read
// strictly. A query it does not understand is an error, never an empty answer.
//
//   query     = SELECT select FROM table *("," table) [WHERE or] [ORDER BY key *("," key)]
//   select    = "*" / name *("," name)
//   name      = identifier ["." identifier]
//   or        = and *(OR and)
//   and       = factor *(AND factor)
//   factor    = "(" or ")" / name "=" literal / name LIKE string / name IN "(" literal *("," literal) ")"
//   key       = name [ASC / DESC]
//   literal   = integer / string          (strings in single quotes, '' for a quote)
// Key words and names compare without regard to case; LIKE takes % and _.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "plxhelper/wire_value.h"

namespace FakeCmsServer {

struct QueryError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct QueryLiteral {
  bool isNumber = false;
  long long number = 0;
  std::u16string text;
};

struct QueryCondition {
  enum Kind { Or, And, Equals, Like, In } kind = Equals;
  std::vector<std::unique_ptr<QueryCondition>> parts;  // Or, And
  std::u16string name;                                 // Equals, Like, In
  std::vector<QueryLiteral> values;
};

struct QueryOrderKey {
  std::u16string name;
  bool ascending = true;
};

struct ParsedQuery {
  bool selectAll = false;
  std::vector<std::u16string> select;
  std::vector<std::u16string> tables;  // upper case
  std::unique_ptr<QueryCondition> where;
  std::vector<QueryOrderKey> order;
};

// Raises QueryError naming the position of the first fault.
ParsedQuery ParseQuery(const std::u16string& text);

// The value of a named property of an object, none when it lacks it.
using PropertyReader = std::function<std::optional<Plxlibhelper400::CWireValue>(const std::u16string& name)>;
bool Matches(const QueryCondition& condition, const PropertyReader& read);

}  // namespace FakeCmsServer
