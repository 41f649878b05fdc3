# Picture data: each format's parser against photos made by the encoders at test time, with their
# metadata rewritten by hand, and fuzzed with damaged variants under the sanitizers.
tallowmere_engine_test(PictureDataTest PictureDataTest.cpp)
# "Same picture" through the whole scan and the command-line scanner, on photos made at test time.
tallowmere_engine_test(PictureScanTest PictureScanTest.cpp)
add_dependencies(PictureScanTest tallowmere-scan)
target_compile_definitions(PictureScanTest PRIVATE TALLOWMERE_SCAN_EXE="$<TARGET_FILE:tallowmere-scan>")
# Similar photos: the perceptual hashes on drawn pictures, the Hamming index against brute force and
# the grouping rules.
tallowmere_engine_test(SimilarGroupingTest SimilarGroupingTest.cpp)
