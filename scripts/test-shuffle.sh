# Sourced by scripts/test and scripts/test-windows: shuffled GoogleTest order with a printed, replayable seed.
export GTEST_SHUFFLE=1
if [[ -n "${ZEDO_TEST_SEED:-}" ]]; then
  if ! [[ "$ZEDO_TEST_SEED" =~ ^[0-9]+$ ]] || (( ZEDO_TEST_SEED < 1 || ZEDO_TEST_SEED > 99999 )); then
    echo "ZEDO_TEST_SEED must be a whole number from 1 to 99999, not: $ZEDO_TEST_SEED" >&2
    exit 2
  fi
  export GTEST_RANDOM_SEED="$ZEDO_TEST_SEED"
else
  export GTEST_RANDOM_SEED=$(( (RANDOM * 32768 + RANDOM) % 99999 + 1 ))
fi
echo "GoogleTest shuffle seed: $GTEST_RANDOM_SEED (replay with ZEDO_TEST_SEED=$GTEST_RANDOM_SEED)"
