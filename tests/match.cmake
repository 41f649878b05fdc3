# Picture data: each format's parser against photos made by the encoders at test time, with their
# metadata rewritten by hand, and fuzzed with damaged variants under the sanitizers.
tallowmere_engine_test(PictureDataTest PictureDataTest.cpp)
