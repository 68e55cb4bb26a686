// The machine profiles an installation holds, numbered from 1 as -profile<N>
// chooses them: the driver picks from this table, and the installation's
// fun.std and config/ are checked against it.
#pragma once

namespace zarn {

struct ProfileTriplet {
    const char* name;  // below <installation>/fun.std/ and <installation>/config/
    const char* description;
};

// Number of profile triplets.
constexpr int kProfileCount = 11;

// The profile triplets, numbered from 1 by -profile<N>.
extern const ProfileTriplet kProfileTriplets[kProfileCount];

}  // namespace zarn
