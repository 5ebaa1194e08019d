// challenge-check: the outside high-score table's check of a challenge code.
//   challenge-check CODE
// Prints the nonce and the sound driver's value the code carries and exits
// 0 when the code is genuine; exits 1 ("refused") when it is not, 2 for a
// bad command line.
#include <cstdio>

#include "screens/ChallengeCode.h"
#include "tools/ToolArgs.h"

int main(int argc, char** argv) {
    static const char kUsage[] =
        "usage: challenge-check CODE\n"
        "       challenge-check --help\n"
        "CODE is the twelve symbols the challenge result screen shows.\n";
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    if (argc != 2) return tools::BadUsage(kUsage, 2);
    uint32_t nonce = 0, value = 0;
    if (!challenge_code::CheckCode(argv[1], &nonce, &value)) {
        std::printf("challenge-check: %s refused\n", argv[1]);
        return 1;
    }
    std::printf("challenge-check: %s accepted: nonce %u, value %u\n", argv[1], nonce, value);
    return 0;
}
