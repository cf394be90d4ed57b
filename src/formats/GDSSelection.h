// The Stage-3 selection: names of the structures a load keeps, ordered
// byte-wise. The scan database collects it; the GDSII reader builds only the
// structures named in it.
#pragma once
#include <functional>
#include <set>
#include <string>

using StrNameSet = std::set<std::string, std::less<>>;
