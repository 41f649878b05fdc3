# Picture data: each format's parser against photos made by the encoders at test time, with their
# metadata rewritten by hand, and fuzzed with damaged variants under the sanitizers.
tallowmere_engine_test(PictureDataTest PictureDataTest.cpp)
# Similar photos: the perceptual hashes on drawn pictures, the Hamming index against brute force and
# the grouping rules.
tallowmere_engine_test(SimilarGroupingTest SimilarGroupingTest.cpp)
