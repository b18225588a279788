#pragma once

namespace json {

// The value null: it carries nothing but its kind.
class Null {};

}  // namespace json
