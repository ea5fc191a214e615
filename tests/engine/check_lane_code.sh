#!/bin/sh
# The engine's machine code: no fused multiply-add anywhere (it rounds once where the per-sample
# rules round twice), and VEX-encoded instructions only inside the AVX2 lane path's functions,
# so a processor without AVX never meets one. Fails, too, when no AVX2 code is there to check.
set -eu
objdump -d --no-show-raw-insn -C "$1" | awk -F '\t' '
    /^[0-9a-f]+ <.*>:$/ { fn = $0; next }
    NF >= 2 {
        split($2, word, " ")
        op = word[1]
        if (op ~ /^vf(n)?m(add|sub)/) { print "fused multiply-add in " fn ": " $2; bad = 1 }
        if (op ~ /^v/) {
            if (fn ~ /avx2/) { wide++ } else { print "VEX code outside the AVX2 path in " fn ": " $2; bad = 1 }
        }
    }
    END {
        if (wide == 0) { print "no AVX2 lane code found"; bad = 1 }
        if (!bad) { print wide " AVX2 instructions, all inside the AVX2 path; no fused multiply-add" }
        exit bad
    }'
