# One bounded fuzzing run of decodeMessage, as CTest runs it: a fresh work folder, the seeds
# written by the program's encoder, then a fixed number of inputs under the sanitizers with
# limits on time per input, memory and any single allocation. Any finding fails the test
# and leaves its input in the work folder.
#
# cmake -DFUZZER=… -DSEEDS_TOOL=… -DWORK=… [-DRUNS=…] -P run_decode_message_fuzz.cmake
if(NOT RUNS)
  set(RUNS 100000)
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)

execute_process(COMMAND ${SEEDS_TOOL} ${WORK}/seeds RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "writing the seed corpus failed: ${result}")
endif()

# New inputs go into the first folder, so the seeds stay as written. Inputs up to the
# receive limit before the handshake: what a machine that is not paired can send.
execute_process(
  COMMAND ${FUZZER}
    -runs=${RUNS} -max_total_time=40 -seed=20261214 -max_len=4096
    -timeout=5 -rss_limit_mb=256 -malloc_limit_mb=16
    -print_final_stats=1 -artifact_prefix=${WORK}/
    ${WORK}/corpus ${WORK}/seeds
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the fuzzer reported a finding (exit ${result}); its input is in ${WORK}")
endif()
