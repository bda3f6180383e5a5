// Shaders that the tiny level does not name, in the forms real scripts write.
textures/walls/trim_dark
{
	qer_editorimage textures/walls/trim_dark.tga
	{
		map textures/test/red.tga
		rgbGen identity
	}
	{
		map $lightmap
		blendfunc gl_dst_color gl_one_minus_dst_alpha
		rgbGen identity
	}
}

textures/effects/beam_flicker
{
	surfaceparm nolightmap
	cull none
	deformVertexes autosprite2
	{
		animMap 10 textures/test/red.tga textures/test/green.tga textures/test/glass.tga textures/test/none.tga
		blendFunc GL_ONE GL_ONE
		rgbGen wave noise 0.5 0.5 0 3
		alphaGen wave sin 0.5 0.5 0 1
	}
}

textures/liquids/slime_flow
{
	{
		map textures/test/green.tga
		tcMod transform 1 0 0 1 -0.5 -0.5
		tcMod scroll 0.05 -0.1
		tcGen vector ( 0.01 0 0 ) ( 0 0.01 0 )
		rgbGen const ( 0.2 0.6 0.2 )
	}
	{
		map $whiteimage
		blendFunc gl_zero gl_one_minus_src_color
		alphaFunc LT128
	}
	{
		map textures/test/glass.tga
		blendFunc gl_src_alpha gl_dst_alpha
		depthFunc equal
		tcGen environment
	}
}
